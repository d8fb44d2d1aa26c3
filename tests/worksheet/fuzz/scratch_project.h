// A project stand-in for the fuzz drivers and the benchmarks: one scratch
// folder, master quantity and rate parameters held in place, no sections.
#pragma once

#include <string>
#include <utility>

#include "worksheet/parms.h"
#include "worksheet/ws.h"

class SCRATCHPROJECT : public WSPROJECT {
 public:
  explicit SCRATCHPROJECT(std::string jobCode, std::string section = "S")
      : job(std::move(jobCode)), sectionName(std::move(section)) {}
  std::string folder;
  std::string job;
  std::string sectionName;
  PARMS quantity, rate;
  int hasQuantityMaster = 1;
  int workupLength = 0;
  int fixedPlaces = -1;  // when not negative, the places of every format code

  std::string JobCode() override { return job; }
  std::string Folder() override { return folder; }
  std::string SchedulesFolder() override { return folder; }
  const PARMS* MasterParms(int kind) override {
    if (kind == WSK_QUANTITY) return hasQuantityMaster ? &quantity : nullptr;
    return kind == WSK_RATE ? &rate : nullptr;
  }
  int WorkupRecordLength() override { return workupLength; }
  int ReadOnly() override { return 0; }
  void OnParmsLoaded(PARMS&) override {}
  std::string SectionName(int) override { return sectionName; }
  int IsSectionList(const WS*) override { return 0; }
  int SectionFileExists(int) override { return 0; }
  void AddScheduleUse(int, int) override {}
  int DecimalPlaces(char code) override {
    if (fixedPlaces >= 0) return fixedPlaces;
    return code >= '0' && code <= '9' ? code - '0' : 2;
  }
};
