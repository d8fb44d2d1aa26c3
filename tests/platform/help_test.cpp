// Help requests: found whatever the case, recorded, opened by the opener, and
// "no help installed" when the file is missing.
#include "platform/help.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a fresh temporary folder holding one help file, empty records of help requests
// and process starts, and an opener that is switched off. The records and opener settings live in
// the platform layer, not in the fixture, so they would carry over from test to test if they were
// not reset.
class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/brondel-help-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directory(dir_ / "Help Files");
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test looks for it.
    std::ofstream(dir_ / "Help Files" / "Tolvane.hlp") << "help";
    plat::ClearRecordedHelpRequests();
    plat::ClearRecordedProcessStarts();
    plat::SetHelpOpenerEnabled(false);
    // A test that switches the opener on runs this program, which exits at once with success and
    // shows nothing.
    plat::SetHelpOpenerPath("/bin/true");
  }
  void TearDown() override {
    plat::ResetHelpOpener();
    plat::SetHelpOpenerPath("/usr/bin/xdg-open");
    fs::remove_all(dir_);
  }
  fs::path dir_;
};

TEST_F(HelpTest, MissingFileMeansNoHelpInstalled) {
  // With the opener on, the empty list of starts below shows that the missing file alone held it
  // back.
  plat::SetHelpOpenerEnabled(true);
  EXPECT_EQ(plat::ShowHelp(dir_.string() + "/Nowhere/Tolvane.Hlp", 140), plat::HelpOutcome::kNotInstalled);
  EXPECT_TRUE(plat::RecordedProcessStarts().empty());
  ASSERT_EQ(plat::RecordedHelpRequests().size(), 1u);
  EXPECT_EQ(plat::RecordedHelpRequests()[0].context, 140);
  EXPECT_EQ(plat::RecordedHelpRequests()[0].found, "");
  EXPECT_STREQ(plat::kNoHelpInstalledText, "No help is installed");
}

TEST_F(HelpTest, FileIsFoundWhateverTheCaseAndSeparator) {
  plat::ResetHelpOpener();  // no window up: the automatic choice only records
  EXPECT_FALSE(plat::HelpOpenerEnabled());
  std::string asked = dir_.string() + "\\HELP FILES\\Tolvane.Hlp";
  EXPECT_EQ(plat::ShowHelp(asked, 0), plat::HelpOutcome::kRecorded);
  ASSERT_EQ(plat::RecordedHelpRequests().size(), 1u);
  EXPECT_EQ(plat::RecordedHelpRequests()[0].file, asked);
  // The request keeps the spelling that was asked for, while the found path has the spelling on
  // disk.
  EXPECT_EQ(plat::RecordedHelpRequests()[0].found, (dir_ / "Help Files" / "Tolvane.hlp").string());
  // Switched off, the opener is never started.
  EXPECT_TRUE(plat::RecordedProcessStarts().empty());
}

TEST_F(HelpTest, HelpInAFormTheDesktopShowsStandsInForTheNamedFile) {
  fs::create_directory(dir_ / "Html");
  std::ofstream(dir_ / "Html" / "tolvane.HTML") << "<p>help</p>";
  EXPECT_EQ(plat::ShowHelp(dir_.string() + "\\html\\Tolvane.Hlp", 0), plat::HelpOutcome::kRecorded);
  EXPECT_EQ(plat::RecordedHelpRequests().back().found, (dir_ / "Html" / "tolvane.HTML").string());
  // Documents are opened only as named.
  EXPECT_EQ(plat::ShowDocument(dir_.string() + "/Html/Tolvane.txt"), plat::HelpOutcome::kNotInstalled);
}

TEST_F(HelpTest, OpenerIsStartedOnTheFileOrItsFailureReported) {
  plat::SetHelpOpenerEnabled(true);
  std::string file = (dir_ / "Help Files" / "Tolvane.hlp").string();
  EXPECT_EQ(plat::ShowHelp(file, 1110), plat::HelpOutcome::kOpened);
  ASSERT_EQ(plat::RecordedProcessStarts().size(), 1u);
  EXPECT_EQ(plat::RecordedProcessStarts()[0].path, "/bin/true");
  // The path has a space in "Help Files" and must still arrive as one argument.
  EXPECT_EQ(plat::RecordedProcessStarts()[0].args, std::vector<std::string>{file});

  // Nothing creates this program, so the start itself fails, which is reported apart from a
  // missing help file.
  plat::SetHelpOpenerPath((dir_ / "no-opener").string());
  EXPECT_EQ(plat::ShowHelp(file, 0), plat::HelpOutcome::kOpenFailed);

  // Other documents (the release notes) go the same way.
  plat::SetHelpOpenerPath("/bin/true");
  EXPECT_EQ(plat::ShowDocument(file), plat::HelpOutcome::kOpened);
  EXPECT_EQ(plat::ShowDocument(dir_.string() + "/notes.txt"), plat::HelpOutcome::kNotInstalled);
  // Four requests in call order: help opened, help failed to open, document opened, document
  // missing. Index 2 is therefore the first document.
  ASSERT_EQ(plat::RecordedHelpRequests().size(), 4u);
  EXPECT_TRUE(plat::RecordedHelpRequests()[2].document);
  EXPECT_FALSE(plat::RecordedHelpRequests()[0].document);
}

}  // namespace
