// "Generate Vetting Sheets" from the main menu of the running program on a
// demonstration project whose sheets were generated and carry an accepted
// subcontractor on every line, after one of the files the generation reads
// was damaged: emptied, filled with garbage, given a huge count, removed,
// made a folder or a link. Either the run goes as it would on the sound
// project, or it is refused before any sheet is written, naming the file,
// and every sheet and estimate file keeps its bytes.
#include <sys/stat.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/system.h"
#include "app_fixture.h"
#include "base/recfile.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "project/project.h"
#include "sample_program.h"
#include "support/damage_kinds.h"
#include "ui/mainwindow.h"
#include "vetting/vetgen.h"
#include "vetting/vetting_sheets.h"
#include "vetting_driver.h"
#include "worksheet/fmt.h"

using apptest::Exists;
using apptest::ReadBytes;
using apptest::WriteBytes;

namespace {

using testsupport::DAMAGE;
using testsupport::Name;

namespace am = plat::automation;

using FILES = std::map<std::string, std::string>;  // path -> bytes

const char* const kProject = "data/DEMO.Dir/";
const char* const kCodes[] = {"ROOF", "BRICK", "GROUND", "PRELIM", "JOINERY"};

// The regular files under a folder, by path; a link or a folder inside is
// recorded by what it is, so that a change of kind shows.
void ReadTree(const std::string& folder, FILES& out) {
  DIR* d = opendir(folder.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + name;
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      char target[600] = {};
      const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
      out[path] = "<link " + std::string(target, n > 0 ? static_cast<size_t>(n) : 0) + ">";
    } else if (S_ISDIR(st.st_mode)) {
      out[path] = "<folder>";
      ReadTree(path + "/", out);
    } else {
      out[path] = ReadBytes(path);
    }
  }
  closedir(d);
}

// Every sheet and estimate file of the project: all but its close-time
// backups and the files a start-up or a lock rewrites.
FILES ProjectFiles() {
  FILES all, kept;
  ReadTree(kProject, all);
  for (auto& [path, bytes] : all) {
    const std::string rel = path.substr(std::string(kProject).size());
    if (rel.rfind("BackUp", 0) == 0) continue;
    kept[rel] = bytes;
  }
  return kept;
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

// A parameter file's first line is its column count; a data file's header
// record begins head, highest, tail, rows.
std::string WithHugeCount(const std::string& bytes, bool parms) {
  if (parms) {
    const size_t end = bytes.find("\r\n");
    return "999999999" + (end == std::string::npos ? std::string("\r\n") : bytes.substr(end));
  }
  size_t at = 0;
  for (int comma = 0; comma < 3 && at != std::string::npos; ++comma) at = bytes.find(',', at + (comma ? 1 : 0));
  if (at == std::string::npos) return "999999999";
  const size_t end = bytes.find(',', at + 1);
  std::string out = bytes;
  const std::string huge = "999999999";
  const size_t room = end - at - 1;
  // Over the rows field and the blanks after the header's fields, so that
  // the record keeps its length.
  std::string tail = out.substr(end);
  const size_t pad = tail.find("  ");
  out = out.substr(0, at + 1) + huge + tail;
  if (huge.size() > room && pad != std::string::npos) out.erase(at + 1 + huge.size() + pad, huge.size() - room);
  return out;
}

// A link names a sound copy kept outside the project: whatever reads
// through it finds the old bytes, and whatever writes through it shows.
void Damage(const std::string& path, DAMAGE d, bool parms) {
  const std::string bytes = ReadBytes(path);
  switch (d) {
    case DAMAGE::kEmpty: WriteBytes(path, ""); break;
    case DAMAGE::kGarbage: WriteBytes(path, std::string("\x01\xff garbage,\"\r\n;;\x7f\r\n", 17) + "12,x\r\n"); break;
    case DAMAGE::kHugeCount: WriteBytes(path, WithHugeCount(bytes, parms)); break;
    case DAMAGE::kRemoved: unlink(path.c_str()); break;
    case DAMAGE::kFolder:
      unlink(path.c_str());
      mkdir(path.c_str(), 0755);
      break;
    case DAMAGE::kLink: {
      char cwd[600];
      ASSERT_TRUE(getcwd(cwd, sizeof cwd));
      const std::string outside = std::string(cwd) + "/outside.copy";
      WriteBytes(outside, bytes);
      unlink(path.c_str());
      ASSERT_EQ(symlink(outside.c_str(), path.c_str()), 0);
      break;
    }
  }
}

class GenerationOnDamage : public apptest::HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    if (Prepared().empty()) Prepare();
  }
  void TearDown() override {
    am::ClearWatchers();
    if (TheSystem) EndModule();
    HeadlessProgramTest::TearDown();
  }

  // The prepared program folder, made once for the whole suite and
  // removed at the end.
  static std::string& Prepared() {
    static struct KEPT {
      std::string folder;
      ~KEPT() {
        if (!folder.empty()) Shell("rm -rf '" + folder + "'");
      }
    } kept;
    return kept.folder;
  }

  // Sample folder, sheets generated, subcontractor 1 accepted on every line
  // at 95 % of the estimate.
  void Prepare() {
    apptest::WriteSampleProgramFolder();
    if (HasFatalFailure()) return;
    WriteBytes("Estimate.v6", "\"demo\"\r\n");
    StartModule();
    am::PumpPending();
    ASSERT_NE(CurrentProject, nullptr);
    std::vector<std::string> informed;
    apptest::KeepBoxTexts("InformationModal", informed);
    ASSERT_TRUE(apptest::GenerateVettingSheets());
    ASSERT_NE(CurrentProject, nullptr);
    for (const char* code : kCodes) {
      VETSHEET s(CurrentProject, code);
      ASSERT_TRUE(s.Open(RF_UPDATE)) << code;
      s.ReadOnly = 0;
      ASSERT_GT(s.Rows, 0) << code;
      for (int r = 1; r <= s.Rows; ++r) {
        const double cost = s.CellValue(r, s.COST);
        s.SetCell(r, s.SubbyAmountColumn(1), std::to_string(static_cast<long>(cost * 0.95)).c_str());
        s.SetCell(r, s.SubbyTagColumn(1), "#");
      }
      s.RecalculateAccepted();
      s.Close();
    }
    am::ClearWatchers();
    EndModule();
    char tmpl[] = "/tmp/brondel-gen-damage-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    ASSERT_EQ(Shell("cp -a . '" + std::string(tmpl) + "/'"), 0);
    Prepared() = tmpl;
  }

  // The program folder as prepared.
  void Restore() { ASSERT_EQ(Shell("rm -rf ./* && cp -a '" + Prepared() + "/.' ."), 0); }

  // Starts the program, runs the generation with the action (1 Overwrite,
  // 2 Update) answering every box, ends the program; the texts of the boxes
  // the generation showed, in order.
  std::vector<std::string> Generate(int action) {
    std::vector<std::string> boxes;
    // Boxes of the start-up are answered too (a damaged file may be told
    // of as the project opens); those of the run are kept.
    for (const char* templ : {"InformationModal", "ErrorMessageModal"}) apptest::KeepBoxTexts(templ, boxes);
    StartModule();
    am::PumpPending();
    boxes.clear();
    am::OnWindowOpen("OptionsModal", [action, &boxes](plat::Hwnd d) {
      boxes.push_back("choice:" + am::GetControl(d, 6).text);
      am::PressControl(d, action == 1 ? 3 : 4);
      am::PressControl(d, 1);
    });
    am::OnWindowOpen("VettingOptionsModal", [&boxes](plat::Hwnd d) {
      boxes.push_back("options");
      am::PressControl(d, 1);
    });
    if (CurrentProject) {
      am::ChooseMenuItem(MainWindow->hwnd, 15401);
      am::PumpPending();
    } else {
      boxes.push_back("<no project>");
    }
    am::ClearWatchers();
    EndModule();
    return boxes;
  }
};

// The last box of a run, as "line|line|...".
std::string Last(const std::vector<std::string>& boxes) { return boxes.empty() ? "" : boxes.back(); }

// Without the damaged file (and the copy of it a repair at the open sets
// aside) and the files a run rewrites as its own work.
FILES WithoutWorkFiles(FILES files, const std::string& damaged) {
  files.erase(damaged);
  files.erase(damaged + ".damaged");
  for (auto it = files.begin(); it != files.end();)
    it = it->first.rfind("Vetting/Collection.", 0) == 0 ? files.erase(it) : std::next(it);
  return files;
}

std::string Changes(const FILES& was, const FILES& is) {
  std::string list;
  for (const auto& [path, bytes] : was)
    if (!is.count(path) || is.at(path) != bytes) list += " " + path;
  for (const auto& [path, bytes] : is)
    if (!was.count(path)) list += " " + path + "(new)";
  return list;
}

TEST_F(GenerationOnDamage, EachDamagedInputEitherChangesNothingOrGivesTheSoundResult) {
  if (HasFatalFailure()) return;
  struct TARGET {
    const char* file;
    bool parms;                  // a parameter file (its count is its first line)
    std::vector<int> actions;    // 1 Overwrite, 2 Update
    std::vector<DAMAGE> spared;  // kinds that are no damage to this file
    const char* removedSays;     // what a refusal over its removal says, when not its name
  };
  const std::vector<int> both{1, 2};
  const std::vector<TARGET> targets = {
      {"DEMO.SECTIONPARMS", true, both, {}, nullptr},
      {"DEMO.QUANTITYPARMS", true, both, {}, nullptr},
      {"DEMO.RATEPARMS", true, both, {}, nullptr},
      {"DEMO.RESOURCEPARMS", true, both, {}, nullptr},
      {"DEMO.CODELISTPARMS", true, both, {}, nullptr},
      {"DEMO.SCLISTPARMS", true, both, {}, nullptr},
      {"DEMO.VetSheetParms", true, both, {}, nullptr},
      {"DEMO.CODELIST", false, both, {}, nullptr},
      {"DEMO.SCLIST", false, both, {}, "Enter the List of Subcontracts first"},
      // A removed library is made again, empty, when the project opens: the
      // items priced from it are then coding errors, printed, and nothing
      // is written.
      {"DEMO.RESOURCES", false, both, {}, "Errors have been encountered."},
      // A section without a worksheet is one not yet priced.
      {"DEMO.b1", false, both, {DAMAGE::kRemoved}, nullptr},
      // Read by an Update only; missing, the dialog asks again.
      {"Vetting/Generate Options", true, {2}, {}, nullptr},
      // A missing sheet is made afresh by either action.
      {"Vetting/DEMO.ROOF", false, both, {DAMAGE::kRemoved}, nullptr},
  };
  std::map<int, FILES> sound;
  for (int action : both) {
    Restore();
    const auto boxes = Generate(action);
    ASSERT_NE(Last(boxes).find(kGenerationComplete), std::string::npos) << Last(boxes);
    sound[action] = ProjectFiles();
  }
  int refused = 0, generated = 0;
  for (const TARGET& t : targets)
    for (DAMAGE d : testsupport::kEveryDamage) {
      if (std::find(t.spared.begin(), t.spared.end(), d) != t.spared.end()) continue;
      for (int action : t.actions) {
        SCOPED_TRACE(std::string(t.file) + ", " + Name(d) + (action == 1 ? ", Overwrite" : ", Update"));
        Restore();
        const FILES before = ProjectFiles();
        Damage(std::string(kProject) + t.file, d, t.parms);
        const std::string outside = d == DAMAGE::kLink ? ReadBytes("outside.copy") : "";
        const auto boxes = Generate(action);
        const std::string last = Last(boxes);
        const FILES after = WithoutWorkFiles(ProjectFiles(), t.file);
        if (d == DAMAGE::kLink) {
          EXPECT_EQ(ReadBytes("outside.copy"), outside) << "written through the link";
        }
        if (last.find(kGenerationComplete) != std::string::npos) {
          ++generated;
          EXPECT_EQ(Changes(WithoutWorkFiles(sound[action], t.file), after), "") << "not the sound result";
          continue;
        }
        ++refused;
        EXPECT_EQ(Changes(WithoutWorkFiles(before, t.file), after), "") << last;
        const std::string name = std::string(t.file).substr(std::string(t.file).find_last_of('/') + 1);
        const std::string says = d == DAMAGE::kRemoved && t.removedSays ? t.removedSays : "'" + name + "'";
        EXPECT_NE(last.find(says), std::string::npos) << last;
        if (!(d == DAMAGE::kRemoved && t.removedSays)) {
          EXPECT_NE(last.find("No Vetting Sheet was generated"), std::string::npos) << last;
          EXPECT_NE(last.find("Nothing has been changed"), std::string::npos) << last;
        }
      }
    }
  // Each way out was taken: a table that refused all, or none, would
  // show that the sound project's run had failed.
  EXPECT_GT(refused, 0);
  EXPECT_GT(generated, 0);
}

// A box's lines as the user reads them: the button's label left out, each
// line without the blanks that centre it, joined by "|".
std::string Read(const std::string& box) {
  std::string out, line;
  auto put = [&out](std::string l) {
    const size_t a = l.find_first_not_of(' '), b = l.find_last_not_of(' ');
    l = a == std::string::npos ? "" : l.substr(a, b - a + 1);
    if (l.empty() || l == "Proceed") return;
    out += (out.empty() ? "" : "|") + l;
  };
  for (char c : box) {
    if (c == '|') put(line), line.clear();
    else line += c;
  }
  put(line);
  return out;
}

// The cases the users met: the whole text of the last box, no total shown
// (nothing was collected), every file as it was, and every accepted quote
// still on the roofing sheet.
TEST_F(GenerationOnDamage, ARefusedRunSaysWhichFileAndKeepsEveryQuote) {
  if (HasFatalFailure()) return;
  struct CASE {
    const char* file;
    bool parms;
    DAMAGE damage;
    int action;
    const char* says;
  };
  const CASE cases[] = {
      {"DEMO.SECTIONPARMS", true, DAMAGE::kEmpty, 1,
       "'DEMO.SECTIONPARMS' cannot be read|No Vetting Sheet was generated|Nothing has been changed"},
      {"DEMO.SECTIONPARMS", true, DAMAGE::kRemoved, 2,
       "'DEMO.SECTIONPARMS' cannot be read|No Vetting Sheet was generated|Nothing has been changed"},
      {"DEMO.VetSheetParms", true, DAMAGE::kGarbage, 1,
       "'DEMO.VetSheetParms' cannot be read|No Vetting Sheet was generated|Nothing has been changed"},
      {"DEMO.VetSheetParms", true, DAMAGE::kFolder, 2,
       "'DEMO.VetSheetParms' cannot be read|No Vetting Sheet was generated|Nothing has been changed"},
      {"DEMO.CODELIST", false, DAMAGE::kRemoved, 1,
       "'DEMO.CODELIST' does not list every section|No Vetting Sheet was generated|Nothing has been changed"},
      {"Vetting/DEMO.ROOF", false, DAMAGE::kLink, 2,
       "'DEMO.ROOF' is a link to another file|No Vetting Sheet was generated|Nothing has "
       "been changed"},
      {"Vetting/DEMO.ROOF", false, DAMAGE::kFolder, 1,
       "'DEMO.ROOF' is a folder|No Vetting Sheet was generated|Nothing has been changed"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(std::string(c.file) + ", " + Name(c.damage));
    Restore();
    const FILES before = ProjectFiles();
    std::string roof = before.at("Vetting/DEMO.ROOF");
    roof.erase(std::remove(roof.begin(), roof.end(), '\0'), roof.end());
    ASSERT_NE(roof.find("4322#"), std::string::npos) << "the quote accepted on C2";
    Damage(std::string(kProject) + c.file, c.damage, c.parms);
    const auto boxes = Generate(c.action);
    EXPECT_EQ(Read(Last(boxes)), c.says);
    for (const std::string& b : boxes) EXPECT_EQ(b.find("put to vetting sheets"), std::string::npos) << b;
    EXPECT_EQ(Changes(WithoutWorkFiles(before, c.file), WithoutWorkFiles(ProjectFiles(), c.file)), "");
  }
}

}  // namespace

namespace {

// The start-up's boxes as the user reads them, with the project opened.
TEST_F(GenerationOnDamage, StartUpNamesASectionParameterFileItCannotRead) {
  if (HasFatalFailure()) return;
  const std::string unread = "'DEMO.SECTIONPARMS' cannot be read|The 'Estimate Worksheet' has no columns";
  const std::string lacking = "The 'Estimate Worksheet' must have a|'Qty' 'Rate' and 'Cost' Column";
  struct CASE {
    const char* what;
    std::function<void(const std::string&)> damage;
    std::string says;  // "" no box
  };
  auto damaged = [](DAMAGE d) { return [d](const std::string& path) { Damage(path, d, true); }; };
  const CASE cases[] = {
      {"empty", damaged(DAMAGE::kEmpty), unread},
      {"garbage", damaged(DAMAGE::kGarbage), unread},
      {"huge count", damaged(DAMAGE::kHugeCount), unread},
      {"removed", damaged(DAMAGE::kRemoved), unread},
      {"folder", damaged(DAMAGE::kFolder), unread},
      {"link to a sound copy", damaged(DAMAGE::kLink), ""},
      // Read, but its quantity, rate and cost columns renamed.
      {"no such columns",
       [](const std::string& path) {
         std::string bytes = ReadBytes(path);
         for (const char* name : {"QTY", "RATE", "COST"})
           for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) bytes[at] = 'X';
         WriteBytes(path, bytes);
       },
       lacking},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    Restore();
    c.damage(std::string(kProject) + "DEMO.SECTIONPARMS");
    std::vector<std::string> boxes;
    for (const char* templ : {"InformationModal", "ErrorMessageModal"}) apptest::KeepBoxTexts(templ, boxes);
    StartModule();
    am::PumpPending();
    EXPECT_NE(CurrentProject, nullptr);
    am::ClearWatchers();
    EndModule();
    std::string said;
    for (const std::string& b : boxes) said += (said.empty() ? "" : " / ") + Read(b);
    EXPECT_EQ(said, c.says);
  }
}

}  // namespace

namespace {

// Accept Tagged Quotes makes every sheet from the same two parameter files:
// a damaged one is named in one box before any sheet is opened, and every
// file keeps its bytes; with both sound, no box at all.
TEST_F(GenerationOnDamage, AcceptTaggedQuotesNamesADamagedParameterFileOnce) {
  if (HasFatalFailure()) return;
  struct CASE {
    const char* file;  // "" none damaged
    DAMAGE damage;
    const char* says;  // the error boxes, "" none
  };
  const CASE cases[] = {
      {"", DAMAGE::kGarbage, ""},
      {"DEMO.VetSheetParms", DAMAGE::kGarbage,
       "The Vetting Sheet Parameters cannot be read|'data/DEMO.Dir/DEMO.VetSheetParms'|No tagged quote has been "
       "accepted"},
      {"DEMO.VetSheetParms", DAMAGE::kFolder,
       "The Vetting Sheet Parameters cannot be read|'data/DEMO.Dir/DEMO.VetSheetParms'|No tagged quote has been "
       "accepted"},
      {"DEMO.SCLISTPARMS", DAMAGE::kEmpty,
       "The List of Subcontracts Parameters cannot be read|'data/DEMO.Dir/DEMO.SCLISTPARMS'|No tagged quote has "
       "been accepted"},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(*c.file ? c.file : "sound");
    Restore();
    if (*c.file) Damage(std::string(kProject) + c.file, c.damage, true);
    const FILES before = ProjectFiles();
    std::vector<std::string> errors, informed;
    apptest::KeepBoxTexts("ErrorMessageModal", errors);
    apptest::KeepBoxTexts("InformationModal", informed);
    StartModule();
    am::PumpPending();
    ASSERT_NE(CurrentProject, nullptr);
    errors.clear();
    am::ChooseMenuItem(MainWindow->hwnd, 15402);
    am::PumpPending();
    am::ClearWatchers();
    EndModule();
    std::string said;
    for (const std::string& b : errors) said += (said.empty() ? "" : " / ") + Read(b);
    EXPECT_EQ(said, c.says);
    if (*c.file) {
      EXPECT_EQ(Changes(WithoutWorkFiles(before, c.file), WithoutWorkFiles(ProjectFiles(), c.file)), "");
    }
  }
}

}  // namespace
