// Restoring a project: hostile archives refused before anything is written,
// an existing project never overwritten, the kind of backup told from the
// chosen name, the rows of an archive without exact copies imported into
// the sheets, failures said instead of success, and the library's restore
// at load held back until the password admitted the user.
#include "project/project_restore.h"

#include <gtest/gtest.h>

#include <regex>

#include "backup_fixture.h"
#include "base/recfile.h"
#include "platform/files.h"
#include "project/project_open.h"
#include "worksheet/ews.h"
#include "worksheet/fmt.h"
#include "worksheet/rcf.h"

namespace projecttest {
namespace {

// Feeds RestoreProjectFrom with archives and backup folders, some written by hand and some made by
// BackupProject, and judges the result by the files on disk and the messages recorded. Snapshots
// taken before a call show that a refusal changed nothing, or that a restore gave everything back.
// Later tests make single file operations fail through a hook in the platform layer, which has to
// be removed again after the restore. A project must be closed and its folder out of the way
// before it can be restored under the same code.
const char kDate[] = "Sat 19 Dec 2026";

class ProjectRestoreTest : public BackupTest {
 protected:
  std::string WriteArchive(const std::string& name, const std::string& bytes) {
    const std::string path = backups + name;
    WriteBytes(path, bytes);
    return path;
  }
  // DEMO backed up as an archive, then its folder moved away.
  std::string BackUpAndRemoveDemo() {
    // Compress chooses the kind of backup: 1 writes one .backup file, 0 a folder with the
    // project's files.
    backupHost.Compress = 1;
    PROJECT* p = Open();
    EXPECT_NE(p, nullptr);
    // The ASSERT macros need a function returning void, so a failed open is left by hand here.
    if (!p) return "";
    EXPECT_EQ(BackupProject(*p, 0), 1);
    CloseProject(p, 1);
    // The folder is deleted outright, which leaves the backup as the sole source. If it stayed,
    // the restore would stop at the check for an existing project.
    std::filesystem::remove_all(Folder());
    return backups + "DEMO " + kDate + ".backup";
  }
  // The cells of a sheet's columns that a block carries (not hidden).
  static std::vector<std::string> VisibleCells(WS& sheet) {
    std::vector<std::string> cells;
    // A sheet that cannot be opened gives an empty list. Two such lists compare equal, so a caller
    // has to make sure that the list it expects is not empty.
    if (!sheet.Open(RF_READ)) return cells;
    for (int r = 1; r <= sheet.Rows; ++r)
      for (int c = 1; c <= sheet.Parms.Columns(); ++c)
        if (!sheet.Parms.hide[c]) cells.push_back(sheet.PeekCell(r, c));
    sheet.Close();
    return cells;
  }
};

TEST_F(ProjectRestoreTest, AHostileArchiveIsRefusedWithItsReasonAndNothingIsWritten) {
  const std::string head = "J\r\n";
  // The reason is a piece of the text expected in the last error. A record starts with its type,
  // and a file record reads type, line count, path: "0,5,J.x" promises five lines, and with one
  // following it counts as cut short. In the last case a good record stands before the bad one, so
  // the whole archive has to be checked before the first file is written.
  struct CASE {
    const char* what;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"parent code", "..\r\n", "cannot name a project"},
      {"separator in code", "A/B\r\n", "cannot name a project"},
      {"backslash in code", "A\\B\r\n", "cannot name a project"},
      {"drive as code", "C:\r\n", "cannot name a project"},
      {"empty code", "\r\n0,1,x\r\n\n", "cannot name a project"},
      {"parent path", head + "0,1,..\\..\\escaped\r\nx\n", "leads outside"},
      {"parent path, slashes", head + "0,1,../escaped\r\nx\n", "leads outside"},
      {"parent inside a folder", head + "0,1,Vetting\\..\\..\\escaped\r\nx\n", "leads outside"},
      {"absolute path", head + "0,1,/tmp/escaped\r\nx\n", "leads outside"},
      {"rooted path", head + "0,1,\\escaped\r\nx\n", "leads outside"},
      {"drive path", head + "0,1,C:\\escaped\r\nx\n", "leads outside"},
      {"drive-relative path", head + "0,1,C:escaped\r\nx\n", "leads outside"},
      // A control byte is shown, not sent to the box as it is.
      {"control byte in a path", head + "0,1,Vetting\\a\x01" "b\r\nx\n", "'Vetting\\a\\x01b' leads outside"},
      {"escape in a path", head + "0,1,a\x1b[2Jb\r\nx\n", "'a\\x1b[2Jb' leads outside"},
      {"control byte in the code", "A\x7f\r\n", "job code 'A\\x7f' cannot name"},
      {"huge line count", head + "0,99999999999,J.x\r\nx\n", "line count"},
      {"body cut short", head + "0,5,J.x\r\nonly one line\n", "cut short"},
      {"unknown type", head + "7,0\r\n", "type 7"},
      {"type not a number", head + "x,\r\n", "no known type"},
      {"huge row count", head + "6,0\r\n999999999,1.000000\r\n", "too many rows"},
      {"block cut short", head + "6,0\r\n3,1.000000\r\n\"a\",\r\n", "cut short"},
      {"section 0", head + "2,0\r\n0,1.000000\r\n", "no section"},
      {"section 501", head + "2,501\r\n0,1.000000\r\n", "no section"},
      {"good record, then a bad one", head + "0,1,J.Control\r\nVersion 6\n0,1,..\\x\r\n\n", "leads outside"},
  };
  // One snapshot serves every case, since none of them may change the data folder.
  const auto before = Snapshot(root);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteArchive("hostile.backup", c.bytes);
    services.Calls.clear();
    EXPECT_EQ(RestoreProjectFrom(path), 0);
    const auto errors = Said("error");
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back().rfind("Restoration Unsuccessful", 0), 0u) << errors.back();
    EXPECT_NE(errors.back().find(c.reason), std::string::npos) << errors.back();
    // The byte is taken as unsigned so that values from 0x80 up do not turn negative and count as
    // control bytes.
    for (unsigned char b : errors.back()) EXPECT_FALSE(b < 0x20 || b == 0x7f) << errors.back();
    for (const std::string& text : Said("inform")) EXPECT_NE(text, "Restore Successful");
    EXPECT_EQ(Snapshot(root), before);
    // Looks beside the data folder, where the snapshot of root does not reach. The substr drops
    // the separator that root ends with.
    EXPECT_FALSE(std::filesystem::exists(root.substr(0, root.size() - 1) + "/../escaped"));
  }
  // The counterpart to the refusals: a well-formed archive gives an empty reason, so the check
  // does not simply turn everything down.
  EXPECT_EQ(CheckBackupArchive(WriteArchive("fine.backup", head + "0,1,J.Control\r\nVersion 6\n")), "");
}

TEST_F(ProjectRestoreTest, AFolderBackupMustNameAProjectAndHoldIt) {
  std::filesystem::create_directories(backups + "odd.Dir");
  // This file exists, so it is its name that gets it refused and not its absence. NONE.Control
  // below is the opposite: a good name with no file.
  WriteBytes(backups + "odd.Dir/A:B.Control", "x");
  WriteBytes(root + "Tolvane.jc", "the job list");
  struct CASE {
    std::string chosen;
    const char* reason;
  } cases[] = {
      {backups + "odd.Dir/A:B.Control", "cannot name a project"},
      {root + "Tolvane.jc", "holds no project 'Tolvane'"},  // the data folder itself
      {backups + "odd.Dir/NONE.Control", "holds no project 'NONE'"},
  };
  // Taken after the job list was written into the data folder, otherwise that file would show up
  // as a change.
  const auto before = Snapshot(root);
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.chosen);
    EXPECT_EQ(RestoreProjectFrom(c.chosen), 0);
    EXPECT_NE(Said("error").back().find(c.reason), std::string::npos) << Said("error").back();
    EXPECT_EQ(Snapshot(root), before);
  }
}

TEST_F(ProjectRestoreTest, AnExistingProjectIsNeverOverwritten) {
  const std::string archive = WriteArchive("DEMO.backup", "DEMO\r\n0,1,DEMO.Control\r\nclobbered\n");
  const auto before = Snapshot(Folder());
  EXPECT_EQ(RestoreProjectFrom(archive), 0);
  EXPECT_EQ(Said("inform").back(), "Project 'DEMO' exists,Remove it then try again");
  // The folder's name plays no part in finding the job. The code comes from the chosen file,
  // DEMO.Control, so this meets the existing project just as the archive does.
  std::filesystem::create_directories(backups + "DEMO old.Dir");
  WriteBytes(backups + "DEMO old.Dir/DEMO.Control", "clobbered");
  EXPECT_EQ(RestoreProjectFrom(backups + "DEMO old.Dir/DEMO.Control"), 0);
  EXPECT_EQ(Said("inform").back(), "Project 'DEMO' exists,Remove it then try again");
  EXPECT_EQ(Snapshot(Folder()), before);
}

TEST_F(ProjectRestoreTest, TheArchivesFirstLineNamesTheJobAndPlainFilesNeedNoOpen) {
  // Chosen as J's archive, it restores K; only plain files, so no project
  // is opened to apply sheets.
  const std::string archive = WriteArchive("J.backup", "K\r\n0,1,K.Control\r\nVersion 6 Release 2.408\n"
                                                       "0,2,Vetting\\K.ROOF\r\none\r\ntwo\n");
  WriteBytes(root + "Tolvane.jc", "the job list, rebuilt when missing");
  EXPECT_EQ(RestoreProjectFrom(archive), 1);
  // A successful restore removes the job list, as the old one would not name the project just
  // added.
  EXPECT_FALSE(std::filesystem::exists(root + "Tolvane.jc"));
  EXPECT_EQ(Said("inform").back(), "Restore Successful");
  EXPECT_EQ(ReadBytes(root + "K.Dir/K.Control"), "Version 6 Release 2.408");
  // The count in a record is the number of lines, and the '\n' after the last one belongs to the
  // archive, not to the file. "0,2," followed by "one\r\ntwo\n" therefore gives back "one\r\ntwo".
  // The backslash in the recorded path becomes a folder level.
  EXPECT_EQ(ReadBytes(root + "K.Dir/Vetting/K.ROOF"), "one\r\ntwo");
  EXPECT_FALSE(std::filesystem::exists(root + "J.Dir"));
  for (PROJECT* p : OpenProjects) EXPECT_EQ(p, nullptr);
}

TEST_F(ProjectRestoreTest, ANameWithTwoPointsIsAFolderBackup) {
  // The content is a sound archive that would restore if it were read as one. The refusal shows
  // that the second point in the name decides, and that the code is the part before the first
  // point.
  const std::string chosen = WriteArchive("NEW.b0.backup", "NEW\r\n0,1,NEW.Control\r\nx\n");
  EXPECT_EQ(RestoreProjectFrom(chosen), 0);
  EXPECT_NE(Said("error").back().find("holds no project 'NEW'"), std::string::npos) << Said("error").back();
  EXPECT_FALSE(std::filesystem::exists(root + "NEW.Dir"));
}

TEST_F(ProjectRestoreTest, AnArchiveWithoutExactCopiesHasItsRowsImportedIntoTheSheets) {
  std::vector<std::string> section, library, codes;
  {
    PROJECT* p = Open();
    ASSERT_NE(p, nullptr);
    {
      // The inner block ends the sheet's life before CloseProject takes away the project it points
      // to.
      EWS sheet(p, -1, 2);
      section = VisibleCells(sheet);
    }
    library = VisibleCells(*p->OwnResources);
    codes = VisibleCells(*p->SectionList);
    CloseProject(p, 1);
  }
  ASSERT_FALSE(section.empty());
  std::string archive = ReadBytes(BackUpAndRemoveDemo());
  // Cut before the first exact copy of a worksheet's data file: what is
  // left is an archive as the block records alone make it.
  size_t cut = std::string::npos;
  // Finds the earliest of these headers, whatever their order in the archive. The match begins at
  // the '\n' that ends the record before, and the 1 added keeps that byte: a match at 100 cuts at
  // 101. Starting from npos, the largest value, lets the first match win the min, and npos left
  // over means that none was found.
  for (const char* name : {"DEMO.CODELIST", "DEMO.RESOURCES", "DEMO.ALTCODELIST", "DEMO.b0", "DEMO.b1", "DEMO.b2",
                           "DEMO.b3"}) {
    const std::regex header(std::string("\n0,[0-9]+,") + name + "\r\n");
    std::smatch m;
    if (std::regex_search(archive, m, header)) cut = std::min(cut, static_cast<size_t>(m.position(0)) + 1);
  }
  ASSERT_NE(cut, std::string::npos);
  archive.resize(cut);
  // The section list under the other number readers take for it.
  const size_t list = archive.find("\n6,0\r\n");
  ASSERT_NE(list, std::string::npos);
  // The six characters replaced are the '\n', "6,0" and the CR LF. Searching with the leading '\n'
  // makes sure that "6,0" is a whole header line and not the tail of a longer number.
  archive.replace(list, 6, "\n15,0\r\n");
  const std::string chosen = WriteArchive("blocks.backup", archive);
  // The message is built only on failure, and a failure need not have recorded an error, hence the
  // test before back().
  ASSERT_EQ(RestoreProjectFrom(chosen), 1) << (Said("error").empty() ? "" : Said("error").back());
  PROJECT* p = Open();
  ASSERT_NE(p, nullptr);
  EWS sheet(p, -1, 2);
  EXPECT_EQ(VisibleCells(sheet), section);
  EXPECT_EQ(VisibleCells(*p->OwnResources), library);
  EXPECT_EQ(VisibleCells(*p->SectionList), codes);
}

TEST_F(ProjectRestoreTest, AProjectThatCannotBeOpenedIsNoSuccess) {
  {
    PROJECT* p = Open();
    ASSERT_NE(p, nullptr);
    std::snprintf(p->Defaults.Password, sizeof p->Defaults.Password, "%s", "stored");
    ASSERT_EQ(p->WriteDefaults(), 1);
    CloseProject(p, 1);
  }
  host.Admits = "right";
  // The answers are used in order: "right" admits the open that makes the backup, "wrong" goes to
  // the open at the end of the restore. The password comes back with the restored defaults, so
  // that open asks again.
  host.Passwords = {"right", "wrong"};
  const std::string archive = BackUpAndRemoveDemo();
  EXPECT_EQ(RestoreProjectFrom(archive), 0);
  EXPECT_NE(Said("error").back().find("could not be opened"), std::string::npos) << Said("error").back();
  for (const std::string& text : Said("inform")) EXPECT_NE(text, "Restore Successful");
  for (PROJECT* p : OpenProjects) EXPECT_EQ(p, nullptr);
}

// Fails the n-th step by which the restore puts a file or folder in place
// from when it is armed: a rename, a folder creation, or the opening of a
// file that does not exist yet. The first read of the restored project's
// own files is its proving load, whose failures are the load's business:
// that disarms it.
int gFailAt = 0, gFileOps = 0;
// While this is false FailNth lets every operation through and counts none. The test sets it
// before each restore, and FailNth clears it once the proving load begins.
bool gArmed = false;
// Whether the file exists under any letter case, as the program finds it.
bool ExistsInAnyCase(const std::string& path) {
  const std::filesystem::path p(path);
  std::error_code error;
  // With an error code given, a folder that is missing or cannot be read answers "no" instead of
  // throwing. Only the last part of the path is compared without regard to case.
  if (!std::filesystem::is_directory(p.parent_path(), error)) return false;
  auto fold = [](std::string text) {
    // tolower is undefined for negative values, which a plain char above 0x7f may be.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const std::string wanted = fold(p.filename().string());
  for (const auto& e : std::filesystem::directory_iterator(p.parent_path(), error))
    if (fold(e.path().filename().string()) == wanted) return true;
  return false;
}
// True makes the operation fail. With gFailAt at 3, steps 1 and 2 pass, step 3 fails and step 4
// passes again, so each run has at most one failure.
bool FailNth(plat::FileOp op, std::string_view path) {
  if (!gArmed) return false;
  if (op == plat::FileOp::kOpen) {
    std::string host(path);
    // Paths may arrive with backslashes. Without the change neither the split into folder and name
    // nor the search for "/DEMO.Dir/" would work on them.
    std::replace(host.begin(), host.end(), '\\', '/');
    if (ExistsInAnyCase(host)) {
      // The backup's own folder is named "DEMO " and the date, so reading from it does not match
      // here and leaves the hook armed.
      if (host.find("/DEMO.Dir/") != std::string::npos) gArmed = false;
      return false;
    }
  } else if (op != plat::FileOp::kRename && op != plat::FileOp::kCreateFolder) {
    return false;
  }
  return ++gFileOps == gFailAt;
}

// A restore that meets a failing step either says so or gives back the
// project whole: never "Restore Successful" over a missing file.
TEST_F(ProjectRestoreTest, AFailureToPutAnythingInPlaceIsNeverReportedAsSuccess) {
  for (int compress : {1, 0}) {
    SCOPED_TRACE(compress ? "archive" : "folder");
    backupHost.Compress = compress;
    PROJECT* p = Open();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(BackupProject(*p, 0), 1);
    CloseProject(p, 1);
    const auto whole = Snapshot(Folder());
    // The original is kept aside and put back after the loop, because the second round has to open
    // and back up the same project.
    std::filesystem::rename(Folder(), root + "DEMO.kept");
    const std::string chosen =
        backups + "DEMO " + kDate + (compress ? ".backup" : ".Dir/DEMO.Control");
    int failures = 0;
    // Moves the failure one step further each time until it lies beyond the last step. If a
    // restore takes 7 steps, the run with gFailAt at 8 meets no failure, must succeed and ends the
    // loop.
    for (gFailAt = 1;; ++gFailAt) {
      services.Calls.clear();
      gFileOps = 0;
      gArmed = true;
      plat::SetFileFaultHook(FailNth);
      const int ok = RestoreProjectFrom(chosen);
      plat::SetFileFaultHook(nullptr);
      // Greater than is possible too, since a restore may carry on and take more steps after the
      // failing one.
      const bool fired = gFileOps >= gFailAt;
      const auto informs = Said("inform");
      const bool said = std::find(informs.begin(), informs.end(), "Restore Successful") != informs.end();
      EXPECT_EQ(said, ok == 1) << "failing step " << gFailAt;
      // Success in spite of a failed step is allowed, but only with the project complete. The
      // first loop finds missing and changed files, the second those that were not there before.
      if (ok) {
        const auto now = Snapshot(Folder());
        std::string differing;
        for (const auto& [path, bytes] : whole) {
          auto it = now.find(path);
          if (it == now.end()) differing += " missing " + path;
          else if (it->second != bytes) differing += " changed " + path;
        }
        for (const auto& [path, bytes] : now)
          if (!whole.count(path)) differing += " extra " + path;
        EXPECT_EQ(differing, "") << "failing step " << gFailAt;
      }
      else EXPECT_FALSE(Said("error").empty()) << "failing step " << gFailAt;
      for (PROJECT* open : OpenProjects) EXPECT_EQ(open, nullptr);
      failures += ok ? 0 : 1;
      // What a failed run leaves would make the next one stop at an existing project or trip over
      // a half-made folder, so both are cleared each time.
      std::filesystem::remove_all(Folder());
      for (const auto& e : std::filesystem::directory_iterator(root))
        if (e.path().filename().string().find(".restoring") != std::string::npos) std::filesystem::remove_all(e.path());
      if (!fired) {
        EXPECT_EQ(ok, 1);
        break;
      }
    }
    // If the hook never took effect, the first run would succeed and end the loop with nothing
    // tested. At least four failed runs show that it did.
    EXPECT_GT(failures, 3);
    std::filesystem::rename(root + "DEMO.kept", Folder());
  }
}

bool FailProjectRename(plat::FileOp op, std::string_view to) {
  // Fails only the rename whose target ends in the project's final folder name. The length is
  // tested first because the subtraction would wrap on a shorter path and make substr throw.
  return op == plat::FileOp::kRename && to.size() >= 8 && to.substr(to.size() - 8) == "DEMO.Dir";
}

TEST_F(ProjectRestoreTest, AFolderRestoreWhoseRenameFailsSaysSo) {
  std::filesystem::copy(Folder(), backups + "DEMO copy.Dir", std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(Folder());
  plat::SetFileFaultHook(FailProjectRename);
  EXPECT_EQ(RestoreProjectFrom(backups + "DEMO copy.Dir/DEMO.Control"), 0);
  plat::SetFileFaultHook(nullptr);
  EXPECT_NE(Said("error").back().find("could not be renamed"), std::string::npos) << Said("error").back();
  for (const std::string& text : Said("inform")) EXPECT_NE(text, "Restore Successful");
  // No half-made copy is left in the data folder.
  for (const auto& e : std::filesystem::directory_iterator(root))
    EXPECT_EQ(e.path().filename().string().find("DEMO"), std::string::npos) << e.path();
  // The same call without the hook succeeds, which shows that the failed attempt left the backup
  // whole and nothing in its way.
  EXPECT_EQ(RestoreProjectFrom(backups + "DEMO copy.Dir/DEMO.Control"), 1);
  EXPECT_TRUE(std::filesystem::exists(Folder() + "DEMO.Control"));
}

TEST_F(ProjectRestoreTest, TheLibrarysRestoreAtLoadWaitsForThePassword) {
  std::string saved;
  {
    PROJECT* p = Open();
    ASSERT_NE(p, nullptr);
    std::snprintf(p->Defaults.Password, sizeof p->Defaults.Password, "%s", "stored");
    ASSERT_EQ(p->WriteDefaults(), 1);
    ASSERT_EQ(p->OwnResources->Backup(""), 1);
    saved = ReadBytes(Folder() + "BackUp/DEMO.RESOURCES");
    ASSERT_FALSE(saved.empty());
    ASSERT_TRUE(p->OwnResources->Open(RF_UPDATE));
    p->OwnResources->SetCell(1, p->OwnResources->DESCRIPTION, "Changed since the backup");
    p->OwnResources->Close();
    CloseProject(p, 1);
  }
  const std::string changed = ReadBytes(Folder() + "DEMO.RESOURCES");
  // The two versions have to differ, otherwise the comparisons below could not tell whether the
  // library was restored.
  ASSERT_NE(changed, saved);
  // Both keys count as held from here on, which asks for the library's restore while the project
  // loads. The opens above ran without them.
  host.Control = host.Shift = 1;
  host.Admits = "right";
  host.Passwords = {"wrong", "right"};
  EXPECT_EQ(Open(), nullptr);
  // The refused password must leave the live library alone. Only the second open, answered with
  // "right", may replace it by the saved copy.
  EXPECT_EQ(ReadBytes(Folder() + "DEMO.RESOURCES"), changed);
  EXPECT_NE(Open(), nullptr);
  EXPECT_EQ(ReadBytes(Folder() + "DEMO.RESOURCES"), saved);
}

}  // namespace
}  // namespace projecttest
