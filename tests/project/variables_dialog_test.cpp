// The project variables dialog driven as a user drives it: pages, the
// scroll bar's limits, OK closing up the saved entries, Cancel dropping
// edits, a write that fails keeping the old file.
#include "project/variables_dialog.h"

#include "dialogs_fixture.h"

namespace {

using namespace projecttest;

TEST(VariablesDialogRules, ScrollingKeepsThePageInsideTheTable) {
  struct Case {
    int first;
    unsigned code;
    int thumb, want;
  } cases[] = {
      {0, plat::kSbLineUp, 0, 0},        {5, plat::kSbLineUp, 0, 4},       {379, plat::kSbLineDown, 0, 380},
      {380, plat::kSbLineDown, 0, 380},  {0, plat::kSbPageDown, 0, 20},    {370, plat::kSbPageDown, 0, 380},
      {380, plat::kSbPageDown, 0, 380},  {10, plat::kSbPageUp, 0, 0},      {0, plat::kSbThumbTrack, 0, 1},
      {0, plat::kSbThumbTrack, 50, 191}, {0, plat::kSbThumbTrack, 100, 380}, {7, plat::kSbThumbPosition, 90, 7},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.want, ScrolledFirstEntry(c.first, c.code, c.thumb)) << c.first << " " << c.code << " " << c.thumb;
}

class VariablesDialogTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    WriteBytes(Folder() + "DEMO.Variables", kVariables);
    p = Load();
    ASSERT_NE(p, nullptr);
  }
  void TearDown() override {
    delete p;
    DialogTest::TearDown();
  }
  std::string File() { return ReadBytes(Folder() + "DEMO.Variables"); }
  PROJECT* p = nullptr;
};

TEST_F(VariablesDialogTest, OkSavesTheNamedEntriesClosedUpAndCancelDropsEdits) {
  ASSERT_EQ(3u, p->Variables.size());
  // Entry 2 loses its name, entry 25 (page two) gets one; OK.
  ASSERT_TRUE(Drive("DefineProjectVariables", [&](plat::Hwnd d) {
    EXPECT_EQ("1", Text(d, 65));
    EXPECT_EQ("WIDTH", Text(d, 4));
    EXPECT_EQ("12.5", Text(d, 6));
    am::SetControlText(d, 7, "");
    Scroll(d, 64, plat::kSbPageDown);
    EXPECT_EQ("21", Text(d, 65));
    EXPECT_EQ("", Text(d, 4));
    am::SetControlText(d, 4 + 3 * 4, "DEPTH");
    am::SetControlText(d, 6 + 3 * 4, "0.6");
    Scroll(d, 64, plat::kSbPageUp);
    EXPECT_EQ("", Text(d, 7));  // the edit stayed while scrolling
    am::PressControl(d, 1);
  }, [&] { EditProjectVariables(*p); }));
  EXPECT_EQ("\"WIDTH\",\"Gross width\",\"12.5\"\r\n\"EMPTY\",\"\",\"\"\r\n\"DEPTH\",\"\",\"0.6\"\r\n", File());
  ASSERT_EQ(3u, p->Variables.size());
  EXPECT_STREQ("DEPTH", p->Variables[2].Name);
  // Cancel after edits and a scroll: file and table as they were.
  const std::string before = File();
  ASSERT_TRUE(Drive("DefineProjectVariables", [&](plat::Hwnd d) {
    am::SetControlText(d, 4, "CHANGED");
    Scroll(d, 64, plat::kSbLineDown);
    am::PressControl(d, 2);
  }, [&] { EditProjectVariables(*p); }));
  EXPECT_EQ(before, File());
  EXPECT_STREQ("WIDTH", p->Variables[0].Name);
  // The close box cancels too; every entry emptied removes the file.
  ASSERT_TRUE(Drive("DefineProjectVariables", [&](plat::Hwnd d) {
    for (int r = 0; r < 3; ++r) am::SetControlText(d, 4 + 3 * r, "");
    am::PressControl(d, 1);
  }, [&] { EditProjectVariables(*p); }));
  EXPECT_FALSE(plat::Exists(Folder() + "DEMO.Variables"));
  EXPECT_TRUE(p->Variables.empty());
}

TEST_F(VariablesDialogTest, TheLastPageShowsEntries381To400) {
  ASSERT_TRUE(Drive("DefineProjectVariables", [&](plat::Hwnd d) {
    for (int i = 0; i < 25; ++i) Scroll(d, 64, plat::kSbPageDown);
    EXPECT_EQ("381", Text(d, 65));
    Scroll(d, 64, plat::kSbLineDown);
    EXPECT_EQ("381", Text(d, 65));
    EXPECT_EQ(380 * 100 / 400, am::GetControl(d, 64).scrollPos);
    am::SetControlText(d, 4 + 3 * 19, "LAST");  // entry 400
    am::PressControl(d, 1);
  }, [&] { EditProjectVariables(*p); }));
  ASSERT_EQ(4u, p->Variables.size());
  EXPECT_STREQ("LAST", p->Variables[3].Name);
}

TEST_F(VariablesDialogTest, AFailedWriteKeepsTheOldFileAndSaysSo) {
  std::string message;
  const std::string before = File();
  // The rename over the old file fails, as on a full or read-only disk.
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view path) {
    return op == plat::FileOp::kRename && path.find("Variables") != std::string_view::npos;
  });
  ASSERT_TRUE(Drive("DefineProjectVariables", [&](plat::Hwnd d) {
    am::OnWindowOpen("ErrorMessageModal", [&](plat::Hwnd e) {
      message = Text(e, 2) + Text(e, 3);
      am::PressControl(e, 1);
    });
    am::SetControlText(d, 4, "NEWNAME");
    am::PressControl(d, 1);
  }, [&] { EditProjectVariables(*p); }));
  plat::SetFileFaultHook(nullptr);
  EXPECT_NE(std::string::npos, message.find("Cannot write")) << message;
  EXPECT_EQ(before, File());
  ASSERT_EQ(3u, p->Variables.size());
  EXPECT_STREQ("WIDTH", p->Variables[0].Name);
}

}  // namespace
