// The transfer on the demonstration project, its sheets generated, a
// subcontractor accepted on every line and transferred once, then another
// accepted: every parameter, list and section file damaged in turn (empty,
// garbage, a huge count, removed, a folder, a link); a sheet whose header
// is cut; references found on one side only. Each run either gives what the
// sound project gives, or refuses naming the file and changes nothing; its
// last message is "Transfer Complete" only when it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "project/bqitem.h"
#include "support/damage_kinds.h"
#include "vetgen_fixture.h"
#include "vetting/transfer.h"
#include "vetting/vetting_host.h"
#include "vetting/vetting_sheets.h"
#include "worksheet/ews.h"

namespace {

using testsupport::DAMAGE;
using testsupport::Name;

namespace fs = std::filesystem;
using FILES = std::map<std::string, std::string>;  // path in the project folder -> bytes

class DemoTransfer : public vetgentest::VetGenTest {
 protected:
  void SetUp() override {
    VetGenTest::SetUp();
    cwd = fs::current_path();
    fs::current_path(root);  // where the error report goes
    SetVettingHost(&host);
    WriteDemo();
    project = Load();
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(Run(), 1) << ReportText();
    packages = last.Built;
    ASSERT_EQ(packages.size(), 5u);
    AcceptEverywhere(1, 1.1);
    ASSERT_EQ(TransferAcceptedQuotes(project), 1);
    ASSERT_EQ(LastInform().rfind("Transfer Complete (", 0), 0u) << LastInform();
    // Another firm accepted since: the next transfer changes every amount.
    AcceptEverywhere(2, 0.9);
    before = Files();
    ASSERT_EQ(TransferAcceptedQuotes(project), 1);
    sound = Files();
    soundMessage = LastInform();
    ASSERT_EQ(soundMessage.rfind("Transfer Complete (", 0), 0u) << soundMessage;
    ASSERT_NE(Estimate(sound), Estimate(before));
    PutBack(before);
  }
  void TearDown() override {
    SetVettingHost(nullptr);
    fs::current_path(cwd);
    VetGenTest::TearDown();
  }

  // Subby n quotes every costed line at the estimate times `factor` and is
  // accepted on all of them.
  void AcceptEverywhere(int n, double factor) {
    for (const std::string& code : packages) {
      VETSHEET sheet(project, code);
      ASSERT_TRUE(sheet.Open(RF_UPDATE)) << code;
      sheet.ReadOnly = 0;
      const int amount = sheet.SubbyAmountColumn(n);
      ASSERT_GT(amount, 0);
      for (int r = 1; r <= sheet.Rows; ++r) {
        const double cost = sheet.CellValue(r, sheet.COST);
        sheet.SetCell(r, amount, cost != 0 ? FormatNumber(std::round(cost * factor)) : "");
      }
      ASSERT_EQ(sheet.TagRows(VETSHEET::TAGOP::kAccepted, 0, amount, 1, sheet.Rows), 1) << code;
      sheet.WriteHeader();
      sheet.Close();
    }
  }

  std::string Dir() const { return Folder(); }
  FILES Files() const {
    FILES out;
    for (const auto& e : fs::recursive_directory_iterator(Dir())) {
      if (!e.is_regular_file() || e.is_symlink()) continue;
      const std::string name = fs::relative(e.path(), Dir()).string();
      if (name == "NoTransferQuotes") continue;  // the menu's, not the transfer's
      out[name] = projecttest::ReadBytes(e.path().string());
    }
    return out;
  }
  // The estimate's sections.
  static FILES Estimate(const FILES& files) {
    FILES out;
    for (const auto& [name, bytes] : files)
      if (name.rfind("DEMO.b", 0) == 0) out[name] = bytes;
    return out;
  }
  void PutBack(const FILES& files) {
    for (const auto& [name, bytes] : files) {
      const fs::path path = Dir() + name;
      std::error_code ec;
      if (fs::is_symlink(path) || fs::is_directory(path)) fs::remove_all(path, ec);
      projecttest::WriteBytes(path.string(), bytes);
    }
    projecttest::WriteBytes(root + "Vetting Error Report", "");
  }
  std::string LastInform() const {
    const auto informed = Messages("inform");
    return informed.empty() ? std::string() : informed.back();
  }
  // The project as the next start opens it, the transfer run on it; false
  // when it does not open.
  bool TransferReopened(int* result) {
    const int held = project->LockMode;
    project->Unlock();
    stopping.Calls.clear();
    bool opened = false;
    {
      PROJECT reopened("DEMO", root.c_str());
      if (reopened.LoadFiles()) {
        opened = true;
        *result = TransferAcceptedQuotes(&reopened);
        reopened.CloseFiles();
      }
    }
    project->Lock(held);
    return opened;
  }
  // Reference -> VETAMT text of every estimate item.
  std::map<std::string, std::string> VetAmounts() {
    std::map<std::string, std::string> out;
    for (int s = 1; s <= project->SectionCount(); ++s) {
      if (!project->SectionFileExists(s)) continue;
      EWS sheet(project, -1, s);
      EXPECT_TRUE(sheet.Open(RF_READ));
      BQITEM item(project, &sheet);
      while (item.ReadNext())
        if (item.AmountLine > 0) out[item.Reference] = sheet.PeekCell(item.AmountLine, project->VetAmountColumn);
      sheet.Close();
    }
    return out;
  }
  std::vector<std::string> References(const std::string& code) {
    std::vector<std::string> out;
    for (const auto& row : Sheet(code, 1))
      if (!row[0].empty()) out.push_back(row[0]);
    return out;
  }
  std::string SheetPath(const std::string& code) const { return "Vetting/DEMO." + code; }

  fs::path cwd;
  RECORDINGVETTINGHOST host;
  std::vector<std::string> packages;
  FILES before, sound;
  std::string soundMessage;
};

// The first line's count made 999999999: a parameter file's column count,
// a data file's row count. Blanks after it are taken so a record keeps its
// length.
std::string WithHugeCount(const std::string& bytes, bool parms) {
  const size_t end = bytes.find("\r\n");
  if (end == std::string::npos) return "999999999\r\n";
  std::string line = bytes.substr(0, end);
  size_t from = 0, to = line.find(',');
  if (!parms)
    for (int field = 0; field < 3 && to != std::string::npos; ++field) {
      from = to + 1;
      to = line.find(',', from);
    }
  if (to == std::string::npos) to = line.size();
  const size_t grown = 9 - std::min<size_t>(9, to - from);
  line.replace(from, to - from, "999999999");
  size_t blanks = line.size();
  while (blanks > 0 && line[blanks - 1] == ' ') --blanks;
  line.erase(blanks, std::min(grown, line.size() - blanks));
  return line + bytes.substr(end);
}

}  // namespace

// Every file the transfer reads, damaged every way: the run gives what the
// sound project gives, or refuses naming the file with nothing changed and
// never says it completed.
TEST_F(DemoTransfer, EachDamagedInputGivesTheSoundResultOrIsRefusedByName) {
  const std::vector<std::string> inputs = {"DEMO.SECTIONPARMS",
                                           "DEMO.CODELISTPARMS",
                                           "DEMO.CODELIST",
                                           "DEMO.SCLISTPARMS",
                                           "DEMO.SCLIST",
                                           "DEMO.VetSheetParms",
                                           "DEMO.RATEPARMS",
                                           "DEMO.QUANTITYPARMS",
                                           "DEMO.b0",
                                           "DEMO.b1",
                                           "DEMO.b2"};
  const std::string outside = root + "elsewhere/";
  fs::create_directories(outside);
  int refused = 0, same = 0, incomplete = 0;
  for (const std::string& file : inputs) {
    ASSERT_TRUE(before.count(file)) << file;
    const std::string path = Dir() + file;
    for (DAMAGE damage : testsupport::kEveryDamage) {
      SCOPED_TRACE(file + " " + Name(damage));
      PutBack(before);
      const bool parms = file.find("PARMS") != std::string::npos || file.find("Parms") != std::string::npos;
      // A link to a copy elsewhere: whatever the run does, the copy stays.
      const std::string target = outside + file;
      switch (damage) {
        case DAMAGE::kEmpty: projecttest::WriteBytes(path, ""); break;
        case DAMAGE::kGarbage: projecttest::WriteBytes(path, "\x01\xff garbage,\"\r\nnot,a,file\r\n"); break;
        case DAMAGE::kHugeCount: projecttest::WriteBytes(path, WithHugeCount(before.at(file), parms)); break;
        case DAMAGE::kRemoved: fs::remove(path); break;
        case DAMAGE::kFolder:
          fs::remove(path);
          fs::create_directory(path);
          break;
        case DAMAGE::kLink:
          projecttest::WriteBytes(target, before.at(file));
          fs::remove(path);
          fs::create_symlink(target, path);
          break;
      }
      FILES left = before;
      left.erase(file);
      int result = -1;
      const bool opened = TransferReopened(&result);
      FILES now = Files();
      now.erase(file);
      if (damage == DAMAGE::kLink) {
        EXPECT_EQ(projecttest::ReadBytes(target), before.at(file)) << "written through the link";
      }
      std::vector<std::string> errors = Messages("error");
      if (opened && result == 1 && LastInform() == soundMessage) {
        FILES expected = sound;
        expected.erase(file);
        EXPECT_TRUE(now == expected) << "a run that completed wrote other files than the sound one";
        ++same;
        continue;
      }
      // A listed section without a file may be a new one: the others are
      // transferred, and the run is not called complete.
      if (opened && result == 1 && damage == DAMAGE::kRemoved && file.rfind("DEMO.b", 0) == 0) {
        FILES expected = sound;
        expected.erase(file);
        EXPECT_TRUE(now == expected);
        EXPECT_EQ(LastInform().rfind("Transfer INCOMPLETE (", 0), 0u) << LastInform();
        EXPECT_NE(LastInform().find(file + "'"), std::string::npos) << LastInform();
        ++incomplete;
        continue;
      }
      ++refused;
      EXPECT_TRUE(now == left) << "a refused run changed files";
      for (const auto& [name, bytes] : now)
        if (!left.count(name) || left.at(name) != bytes) ADD_FAILURE() << name << " changed";
      for (const auto& m : Messages("inform")) EXPECT_EQ(m.find("Complete"), std::string::npos) << m;
      bool named = false;
      for (const auto& e : errors) named = named || e.find(file) != std::string::npos;
      EXPECT_TRUE(named) << "no message names " << file << ": " << ::testing::PrintToString(errors);
      if (opened) {
        EXPECT_EQ(result, 0);
        ASSERT_FALSE(errors.empty());
        EXPECT_NE(errors.back().find("Nothing has been transferred"), std::string::npos) << errors.back();
      }
    }
  }
  // Most damage is refused; parameter files the transfer does not read give
  // the sound result.
  EXPECT_GT(refused, 30);
  EXPECT_GT(same, 5);
  EXPECT_EQ(incomplete, 3);
}

// A sheet cut short: the other packages are transferred, the lines of its
// package keep what the first transfer left them, and the run says so.
TEST_F(DemoTransfer, ASheetThatCannotBeReadLeavesItsLinesTheirAmounts) {
  const std::vector<std::string> roof = References("ROOF");
  ASSERT_FALSE(roof.empty());
  std::map<std::string, std::string> old = VetAmounts();
  PutBack(sound);
  const std::map<std::string, std::string> fresh = VetAmounts();
  PutBack(before);
  const std::string sheet = SheetPath("ROOF");
  const std::string cut = before.at(sheet).substr(0, before.at(sheet).size() / 2);
  projecttest::WriteBytes(Dir() + sheet, cut.substr(0, 40));
  stopping.Calls.clear();
  ASSERT_EQ(TransferAcceptedQuotes(project), 1);
  bool said = false;
  for (const auto& e : Messages("error")) said = said || e.rfind("The header of this sheet is damaged", 0) == 0;
  EXPECT_TRUE(said) << ::testing::PrintToString(Messages("error"));
  const std::map<std::string, std::string> now = VetAmounts();
  for (const auto& [ref, text] : now) {
    const bool ofRoof = std::find(roof.begin(), roof.end(), ref) != roof.end();
    EXPECT_EQ(text, ofRoof ? old.at(ref) : fresh.at(ref)) << ref << (ofRoof ? " (ROOF)" : "");
  }
  EXPECT_NE(old, fresh);
  const std::string report = projecttest::ReadBytes(root + "Vetting Error Report");
  EXPECT_NE(report.find("ROOF,0,Vetting Sheet could not be read - not transferred\n"), std::string::npos) << report;
  const std::string message = LastInform();
  EXPECT_EQ(message.rfind("Transfer INCOMPLETE (", 0), 0u) << message;
  EXPECT_NE(message.find(",1 sheet(s) or section(s) not transferred"), std::string::npos) << message;
  EXPECT_NE(message.find(" estimate item(s) keep their earlier VETAMT"), std::string::npos) << message;
  // Every other file is as the sound run left it; the cut sheet as it was cut.
  FILES files = Files(), expected = sound;
  EXPECT_EQ(files.at(sheet), cut.substr(0, 40));
  for (const auto& [name, bytes] : expected) {
    if (name == sheet || Estimate(expected).count(name)) continue;
    EXPECT_TRUE(files.at(name) == bytes) << name;
  }
}

// The last message over what the run met: complete only when nothing was
// listed, skipped or left apart.
TEST_F(DemoTransfer, TheLastMessageSaysWhatWasNotTransferred) {
  struct CASE {
    const char* What;
    std::string Code, From, To;  // a reference on a package's sheet changed
    const char* Said;            // the message's lines after the totals
  };
  const std::vector<CASE> cases = {
      {"sound", "", "", "", ""},
      {"a reference on no estimate item", "ROOF", "C2", "ZZ9",
       ",1 estimate item(s) whose BQREF is in no Vetting Sheet,1 BQREF(s) of the Vetting Sheets not in the "
       "Estimate,The totals collected and stored differ"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.What);
    PutBack(before);
    if (!c.Code.empty()) {
      VETSHEET sheet(project, c.Code);
      ASSERT_TRUE(sheet.Open(RF_UPDATE));
      sheet.ReadOnly = 0;
      for (int r = 1; r <= sheet.Rows; ++r)
        if (sheet.PeekCell(r, sheet.BQREF) == c.From) sheet.SetCell(r, sheet.BQREF, c.To.c_str());
      sheet.Close();
    }
    stopping.Calls.clear();
    ASSERT_EQ(TransferAcceptedQuotes(project), 1);
    const std::string message = LastInform();
    if (!*c.Said) {
      EXPECT_EQ(message, soundMessage);
      continue;
    }
    ASSERT_EQ(message.rfind("Transfer INCOMPLETE (", 0), 0u) << message;
    EXPECT_EQ(message.substr(message.find(')') + 1), c.Said) << message;
  }
}

namespace {

// A read-only disk under the project folder: no file there can be made,
// changed, renamed or deleted, and the control file opens for no hold.
std::string gReadOnlyFolder;
bool ReadOnlyDisk(plat::FileOp op, std::string_view path) {
  const std::string host = plat::HostPath(path);
  if (host.rfind(gReadOnlyFolder, 0) != 0) return false;
  const bool control = path.size() >= 12 && plat::NamesEqualNoCase(path.substr(path.size() - 12), "DEMO.Control");
  if (op == plat::FileOp::kOpen && !control) return false;
  errno = EROFS;
  return true;
}

}  // namespace

// With its folder on a read-only disk, the transfer says the folder cannot
// be written, not that the project is in use or that it completed, and
// every sheet and estimate file keeps its bytes.
TEST_F(DemoTransfer, OnAReadOnlyProjectFolderItSaysSoAndChangesNothing) {
  stopping.Calls.clear();
  gReadOnlyFolder = plat::HostPath(Dir());
  plat::SetFileFaultHook(ReadOnlyDisk);
  const int result = TransferAcceptedQuotes(project);
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(Messages("error"),
            std::vector<std::string>{"Cannot PROCEED,The project folder cannot be written,'" + plat::HostPath(Dir()) +
                                     "',The disk cannot be written (read-only)"});
  EXPECT_EQ(LastInform(), "");
  const FILES after = Files();
  for (const auto& [name, bytes] : before) {
    ASSERT_TRUE(after.count(name)) << name;
    EXPECT_TRUE(after.at(name) == bytes) << name;
  }
  EXPECT_EQ(after.size(), before.size());
}

// A section whose header misses its last record (a process ended after an
// append, before the header's write) in a locked project: the transfer's
// writer of the section mends the counts as any writer does, and the run
// gives the sound result, rather than ending the program at the first
// amount stored past them.
TEST_F(DemoTransfer, OnALockedProjectASectionWhoseCountsMissItsLastRecordIsMended) {
  PutBack(sound);
  const std::map<std::string, std::string> fresh = VetAmounts();
  PutBack(before);
  projecttest::WriteBytes(Dir() + "ProjectLocked", "0\r\n0\r\n");
  for (const auto& [name, bytes] : Estimate(before)) {
    // The header's highest record half what it was, its record as long.
    const size_t end = bytes.find("\r\n");
    const std::string line = bytes.substr(0, end);
    std::vector<std::string> fields;
    for (size_t at = 0; at <= line.size();) {
      const size_t comma = std::min(line.find(',', at), line.size());
      fields.push_back(line.substr(at, comma - at));
      at = comma + 1;
    }
    ASSERT_GT(fields.size(), 6u) << name;
    fields[1] = std::to_string(std::stoi(fields[1]) / 2);
    std::string header;
    for (size_t f = 0; f < fields.size(); ++f) header += (f ? "," : "") + fields[f];
    header = header.substr(0, header.find_last_not_of(' ') + 1);
    header.resize(line.size(), ' ');
    projecttest::WriteBytes(Dir() + name, header + bytes.substr(end));
  }
  // The project as the next start opens it, locked.
  const int held = project->LockMode;
  project->Unlock();
  stopping.Calls.clear();
  stopping.Ended = 0;
  {
    PROJECT locked("DEMO", root.c_str());
    ASSERT_TRUE(locked.LoadFiles());
    ASSERT_TRUE(locked.ReadOnly());
    EXPECT_EQ(TransferAcceptedQuotes(&locked), 1);
    locked.CloseFiles();
  }
  project->Lock(held);
  EXPECT_EQ(stopping.Ended, 0) << ::testing::PrintToString(Messages("error"));
  EXPECT_EQ(LastInform().rfind("Transfer Complete (", 0), 0u) << LastInform();
  EXPECT_EQ(VetAmounts(), fresh);
  // Each section's bytes as they were kept beside it by its own name.
  for (const auto& [name, bytes] : Estimate(before)) {
    EXPECT_TRUE(fs::exists(Dir() + name + ".damaged")) << name;
    EXPECT_FALSE(fs::exists(Dir() + "~" + name + ".damaged")) << name;
  }
}
