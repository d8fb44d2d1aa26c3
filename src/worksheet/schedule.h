// Schedules: the project's schedule list (one row per structure), the
// schedule sheet a "`s" cell links to, and the register of list entries the
// project keeps while it is open (SCHEDULEREGISTER, which the project
// implements beside WSPROJECT; a project without it has an empty register).
#pragma once

#include <string>

#include "worksheet/ws.h"

class SCHEDULEREGISTER {
 public:
  virtual ~SCHEDULEREGISTER() = default;
  // The index of the entry with this key (a row of the list), or -1.
  virtual int FindScheduleKey(int key, std::string& structure, std::string& title, int& number) = 0;
  virtual int AddScheduleKey(int key, const std::string& structure, const std::string& title, int number) = 0;
  virtual void SetScheduleUseCount(int index, int count) = 0;
};
// The register of a project, or null.
SCHEDULEREGISTER* ScheduleRegisterOf(WSPROJECT* project);

class SCHEDULELIST : public WS {
 public:
  static constexpr int kTitleColumn = 1, kStructureColumn = 3, kNumberColumn = 4, kUseColumn = 5;
  explicit SCHEDULELIST(WSPROJECT* project);
  ~SCHEDULELIST() override;
  // Appends an entry; the new row number, 0 when it could not be added.
  int AddEntry(const char* structure, const char* title, int number);
  // The row whose structure is this name (whole name, case ignored), or 0.
  int FindByStructure(const char* structure);
  // Reads a row and registers it; the register index (-1 without register).
  int ReadEntry(int row, std::string& structure, std::string& title);
  void WriteEntry(int row, const char* structure, const char* title);
  // Adds a structure of this (source) project to the target project's list,
  // copying its parameter file when it is not listed there; the row in the
  // target list, 0 when its list cannot be opened.
  int AddSchedule(const char* structure, const char* title, int number, WSPROJECT* target);
};

class SCHEDULE : public WS {
 public:
  // linkText: the link after the backquote and "s": three characters, then
  // the schedule's name.
  SCHEDULE(WS* linking, const char* linkText);
  ~SCHEDULE() override;
  int Key = 0;
  std::string Structure;
  int DisplaySlot = 3;
  int HelpContext = 164;
};
