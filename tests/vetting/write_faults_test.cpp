// Generation on the demonstration when its files cannot be written as
// asked: a link planted in place of the options file, and writes the disk
// refuses. Every sheet keeps its bytes, and the box says which file could
// not be written and why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

#include "platform/files.h"
#include "project/project_backup.h"
#include "vetgen_fixture.h"
#include "vetting/vetting_model.h"

namespace {

const char* const kCodes[] = {"ROOF", "BRICK", "GROUND", "PRELIM", "JOINERY"};

// Fails the operation named on paths ending in the suffix (whatever its
// case), with the errno given.
struct WRITEFAULT {
  plat::FileOp op = plat::FileOp::kOpen;
  std::string suffix;
  int error = 0;
};
WRITEFAULT gFault;

bool FailNamed(plat::FileOp op, std::string_view path) {
  if (op != gFault.op || path.size() < gFault.suffix.size() ||
      !plat::NamesEqualNoCase(path.substr(path.size() - gFault.suffix.size()), gFault.suffix))
    return false;
  errno = gFault.error;
  return true;
}

class WriteFaults : public vetgentest::VetGenTest {
 protected:
  void TearDown() override {
    plat::SetFileFaultHook(nullptr);
    VetGenTest::TearDown();
  }
  // The demonstration with its sheets generated once.
  void Generated() {
    WriteDemo();
    project = Load();
    ASSERT_NE(project, nullptr);
    ASSERT_EQ(Run(), 1) << ReportText();
    ui.Calls.clear();
    stopping.Clear();
  }
  std::string Demo() const { return Folder() + "Vetting/"; }
  std::map<std::string, std::string> SheetFiles() const {
    std::map<std::string, std::string> bytes;
    for (const char* code : kCodes) bytes[code] = projecttest::ReadBytes(Demo() + "DEMO." + code);
    return bytes;
  }
  std::string OptionsPath() const { return Demo() + "Generate Options"; }
};

TEST_F(WriteFaults, AnOverwriteReplacesALinkAtTheOptionsFileAndLeavesItsTargetAlone) {
  Generated();
  const std::string victim = root + "precious.txt";
  projecttest::WriteBytes(victim, "a file the user cares about\r\n");
  ASSERT_EQ(::unlink(OptionsPath().c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), OptionsPath().c_str()), 0);
  ui.Action = 1;
  ASSERT_EQ(Run(), 1) << ReportText();
  EXPECT_EQ(projecttest::ReadBytes(victim), "a file the user cares about\r\n");
  EXPECT_TRUE(plat::IsPlainFile(OptionsPath()));
  EXPECT_EQ(projecttest::ReadBytes(OptionsPath()), "1\n0\n0\n0\n");
  EXPECT_TRUE(Shown("inform", kGenerationComplete));
}

TEST_F(WriteFaults, AnOptionsFileThatCannotBeWrittenIsSaidAndNoSheetIsTouched) {
  Generated();
  const auto sheets = SheetFiles();
  const std::string options = projecttest::ReadBytes(OptionsPath());
  gFault = {plat::FileOp::kRename, "Generate Options", ENOSPC};
  plat::SetFileFaultHook(FailNamed);
  ui.Action = 1;
  EXPECT_EQ(Run(), 0);
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(SheetFiles(), sheets);
  EXPECT_EQ(projecttest::ReadBytes(OptionsPath()), options);
  const auto errors = Messages("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Cannot write the generation options,'" + plat::HostPath(OptionsPath()) +
                           "',The disk is full,No Vetting Sheet was generated");
  EXPECT_FALSE(Shown("inform", kGenerationComplete));
  // No temporary file is left in the sheets' folder.
  std::vector<plat::FolderEntry> left;
  ASSERT_TRUE(plat::ListFolder(Demo(), "*.tmp", &left));
  EXPECT_TRUE(left.empty());
}

// A full disk refuses the fresh sheet: the box says the file cannot be
// written because the disk is full (not that it is in use), the old sheet
// stays, and the run ends incomplete.
TEST_F(WriteFaults, ASheetTheDiskRefusesIsSaidToBeUnwrittenWithItsCause) {
  Generated();
  const auto sheets = SheetFiles();
  gFault = {plat::FileOp::kOpen, "~DEMO.ROOF", ENOSPC};
  plat::SetFileFaultHook(FailNamed);
  ui.Action = 1;
  EXPECT_EQ(Run(), 0);
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(SheetFiles().at("ROOF"), sheets.at("ROOF"));
  const std::string unwritten =
      "Cannot continue - File cannot be written,'" + plat::HostPath(Demo()) + "~DEMO.ROOF',The disk is full";
  EXPECT_TRUE(Shown("error", unwritten)) << testing::PrintToString(Messages("error"));
  for (const std::string& e : Messages("error")) EXPECT_EQ(e.find("File in use"), std::string::npos) << e;
  EXPECT_TRUE(Shown("error", "Generation of Vetting Sheets incomplete,Not rebuilt: ROOF"))
      << testing::PrintToString(Messages("error"));
  EXPECT_FALSE(Shown("inform", kGenerationComplete));
}

bool ReadOnlyProjectFolder(plat::FileOp op, std::string_view path) {
  if (op != plat::FileOp::kOpen || path.size() < 9) return false;
  const std::string_view tail = path.substr(path.size() - 9);
  if (tail != "DEMO.Dir/" && tail != "DEMO.Dir\\") return false;
  errno = EROFS;
  return true;
}

// A read-only project folder with no other copy running: the open says the
// folder cannot be written, and the generation says so too instead of
// calling the project in use.
TEST_F(WriteFaults, AReadOnlyFolderIsSaidAtOpenAndTheGenerationDoesNotCallItInUse) {
  Generated();
  const auto sheets = SheetFiles();
  gFault = {plat::FileOp::kOpen, "DEMO.Control", EROFS};
  plat::SetFileFaultHook(FailNamed);
  ui.Action = 1;
  EXPECT_EQ(Run(), 0);
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(SheetFiles(), sheets);
  const std::string folder = plat::HostPath(Folder());
  EXPECT_EQ(Messages("error"), std::vector<std::string>{"Cannot PROCEED,The project folder cannot be written,'" +
                                                        folder + "',The disk cannot be written (read-only)"});

  CloseProject(project, 1);
  project = nullptr;
  stopping.Clear();
  plat::SetFileFaultHook(ReadOnlyProjectFolder);
  project = Load();
  plat::SetFileFaultHook(nullptr);
  ASSERT_NE(project, nullptr);
  EXPECT_TRUE(Shown("inform", "The project folder cannot be written,'" + folder +
                                  "',The disk cannot be written (read-only),Nothing in this project can be changed"))
      << testing::PrintToString(Messages("inform"));
}

}  // namespace
