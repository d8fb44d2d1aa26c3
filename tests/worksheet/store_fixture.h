// Shared fixture of the worksheet store tests: a scratch folder, parameter
// files written byte by byte from their layout, a project stand-in and
// sheets built on them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/recfile.h"
#include "support/datafile_reader.h"
#include "parms_file_bytes.h"
#include "worksheet/parms.h"
#include "worksheet/ws.h"
#include "worksheet/ws_services.h"

namespace storetest {

// Column parameters; text by default.
struct COLSPEC : parmsfile::PARMSCOLUMN {
  COLSPEC(std::string n, int w = 10, int as = 0, int totals = 0, int wu = 0, std::string f = "", char code = '2')
      : PARMSCOLUMN{std::move(n), w, as, totals, wu, std::move(f), code} {}
};

// The columns are copied down to their base type. Nothing is lost, as COLSPEC adds a constructor
// but no fields.
inline std::string ParmsBytes(const std::vector<COLSPEC>& cols, bool blocks = true) {
  return parmsfile::ParmsFileBytes(std::vector<parmsfile::PARMSCOLUMN>(cols.begin(), cols.end()), blocks);
}

// A fixed 21 bytes plus the column widths: two columns of the default width 10 give 41.
inline int RecordLengthOf(const std::vector<COLSPEC>& cols) {
  int l = 21;
  for (const COLSPEC& c : cols) l += c.width;
  return l;
}

using parmsfile::WriteFile;

// A file that cannot be opened reads as an empty string, so a caller cannot tell it from an empty
// file.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A project whose answers come from public fields that a test sets directly. Nothing is loaded,
// and OnParmsLoaded leaves the parameters untouched.
class TESTPROJECT : public WSPROJECT {
 public:
  std::string folder;
  std::string job = "JOB";
  std::map<int, const PARMS*> masters;
  std::map<int, int> scheduleUses;
  const WS* sectionList = nullptr;
  int readOnly = 0;
  int workupLength = 0;

  std::string JobCode() override { return job; }
  std::string Folder() override { return folder; }
  std::string SchedulesFolder() override { return folder + "SCHEDULES/"; }
  // Looks before it subscripts, so asking for an unknown kind gives null and adds no entry to the
  // map.
  const PARMS* MasterParms(int kind) override { return masters.count(kind) ? masters[kind] : nullptr; }
  int WorkupRecordLength() override { return workupLength; }
  int ReadOnly() override { return readOnly; }
  void OnParmsLoaded(PARMS&) override {}
  std::string SectionName(int section) override { return "Section " + std::to_string(section); }
  int IsSectionList(const WS* sheet) override { return sheet == sectionList; }
  int SectionFileExists(int section) override {
    // File numbers run one behind section numbers: section 1 of JOB is "JOB.b0".
    return std::filesystem::exists(folder + job + ".b" + std::to_string(section - 1));
  }
  // Keeps a running sum for each key, starting at 0, so a use added and then taken away leaves 0
  // in the map.
  void AddScheduleUse(int key, int delta) override { scheduleUses[key] += delta; }
  // A digit stands for itself, so '3' gives 3; other codes give 2.
  int DecimalPlaces(char code) override { return code >= '0' && code <= '9' ? code - '0' : 2; }
};

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/storetestXXXXXX";
    dir = mkdtemp(pattern);
    // Paths are built by plain joining, dir + name, and so depend on this slash.
    dir += "/";
    project.folder = dir;
    services.Calls.clear();
    SetWsServices(&services);
  }
  void TearDown() override {
    // The services are a member of this fixture, so the global pointer is cleared before they are
    // destroyed.
    SetWsServices(nullptr);
    std::filesystem::remove_all(dir);
  }

  // A headless sheet of kind 1 on a parameter file written for the columns.
  std::unique_ptr<WS> MakeSheet(const std::string& name, const std::vector<COLSPEC>& cols, int kind = 1,
                                bool withProject = true) {
    std::string parms = dir + name + ".PARMS";
    // The parameter file is written before Init runs on the sheet. The data file's name is the
    // same without ".PARMS".
    WriteFile(parms, ParmsBytes(cols));
    auto ws = std::make_unique<WS>();
    // Define names the files, Init must then succeed, and the standard columns are looked up last.
    // Open is not called here.
    ws->Define(withProject ? &project : nullptr, kind, (dir + name).c_str(), parms.c_str(), "Test");
    EXPECT_EQ(1, ws->Init());
    ws->FindStandardColumns();
    return ws;
  }

  testsupport::DfReport Check(const std::string& name, const std::vector<testsupport::DfChain>& chains = {}) {
    return testsupport::CheckDataFile(dir + name, chains);
  }

  // The texts of one column over the rows, by the independent reader.
  std::vector<std::string> ColumnByReader(const std::string& name, int start, int width, long h = 1, int l = 0) {
    testsupport::DataFileReader reader;
    // Reads the file on disk, not a sheet in memory, so changes a sheet still holds in its buffers
    // do not show. A failed load fails the test but does not end it.
    EXPECT_TRUE(reader.Load(dir + name));
    std::vector<std::string> out;
    for (const std::string& area : reader.Rows(h, l)) out.push_back(testsupport::DfCell(area, start, width));
    return out;
  }

  std::string dir;
  TESTPROJECT project;
  RECORDINGSERVICES services;
};

inline std::string Cell(WS& ws, int column) {
  // Stops at the first zero byte or at the column's width less one, so a cell without a terminator
  // cannot run into its neighbour. Width 10 gives at most 9 characters.
  return std::string(ws.CellPtr(column), strnlen(ws.CellPtr(column), ws.Parms.width[column] - 1));
}

// Overwrites bytes of a file in place.
inline void Patch(const std::string& path, long offset, const std::string& bytes) {
  // Opening for both input and output keeps the existing contents, where output alone would empty
  // the file. It does not create a missing file.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(offset);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace storetest
