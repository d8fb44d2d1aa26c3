// The import dialog on the headless desktop: the preview of a
// record beside the target column names, include boxes, "<=>" keys that
// turn UPDATE on, ADD that disables Insert and Overlay, the template saved
// and remembered, Cancel, and target swaps.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/backend.h"
#include "platform/vkeys.h"
#include "ui/window_table.h"
#include "worksheet/clip_fixture.h"
#include "wswindow/import_dialog.h"

using namespace cliptest;
namespace am = plat::automation;

namespace {

class ImportDialogTest : public ClipTest {
 protected:
  void SetUp() override {
    ClipTest::SetUp();
    ASSERT_TRUE(plat::StartPlatform(plat::BackendKind::kHeadless, 1024, 768));
    am::UseManualClock();
    ResetWindowTable();
    clip.importDialog = RunImportDialog;
    storetest::WriteFile(dir + "in.csv", "\"A1\",\"wall\",\"5\",\r\n\"B2\",\"roof\",\"6\",\r\n");
  }
  void TearDown() override {
    am::ClearWatchers();
    ResetWindowTable();
    plat::StopPlatform();
    ClipTest::TearDown();
  }
  static std::string Text(plat::Hwnd h, int id) { return am::GetControl(h, id).text; }
};

TEST_F(ImportDialogTest, ChoicesMadeInTheDialogStandAfterIt) {
  auto ws = Filled("S", {{""}});
  std::vector<std::string> preview;
  bool updateBefore = true, updateAfter = false;
  am::OnWindowOpen("ImportClipfileModal", [&](plat::Hwnd h) {
    preview = {Text(h, 6), Text(h, 9), Text(h, 10), Text(h, 13), Text(h, 14), Text(h, 17), Text(h, 18)};
    updateBefore = am::GetControl(h, 99).enabled;
    am::PressControl(h, 11);                 // untick field 2
    am::SetControlText(h, 8, "<=>");         // field 1 becomes the key
    updateAfter = am::GetControl(h, 99).enabled && am::GetControl(h, 99).check;
    am::SetControlText(h, 85, "mine");
    am::PressControl(h, 84);                 // Save
    am::PressControl(h, 88);                 // Remember this Template
    am::PressControl(h, 1);                  // Import
  });
  CLIPREADER w((dir + "in.csv").c_str(), "", ws.get(), 1);
  EXPECT_EQ(1, w.Result);
  EXPECT_EQ(2, w.RecordCount);
  EXPECT_EQ((std::vector<std::string>{"A1", "REF", "wall", "DESC", "5", "QTY", ""}), preview);
  EXPECT_FALSE(updateBefore);
  EXPECT_TRUE(updateAfter);
  EXPECT_EQ(0, w.Include[2]);
  EXPECT_EQ(std::vector<int>{1}, w.Keys);
  EXPECT_EQ(1, w.UpdateExisting);
  EXPECT_EQ("mine", clip.Remembered);
  EXPECT_TRUE(std::filesystem::exists(dir + "Templates/mine.import"));
  EXPECT_EQ(0, services.Disabled);  // the other windows are enabled again
  // The source is rewound for the import.
  std::string field;
  ASSERT_EQ(1, w.ReadRawRecord());
  w.GetField(field);
  EXPECT_EQ("A1", field);
  ws->Close();
}

TEST_F(ImportDialogTest, AddOffDisablesInsertAndOverlayAndChoosesOverlay) {
  auto ws = Filled("S", {{""}});
  bool insertEnabled = true, overlayChecked = false, enabledAgain = false, stillOverlay = false;
  am::OnWindowOpen("ImportClipfileModal", [&](plat::Hwnd h) {
    am::PressControl(h, 98);
    insertEnabled = am::GetControl(h, 100).enabled;
    overlayChecked = am::GetControl(h, 101).check;
    am::PressControl(h, 98);
    enabledAgain = am::GetControl(h, 100).enabled && am::GetControl(h, 101).enabled;
    stillOverlay = am::GetControl(h, 101).check;
    am::PressKey(plat::kVkEscape);
  });
  CLIPREADER w((dir + "in.csv").c_str(), "", ws.get(), 1);
  EXPECT_EQ(2, w.Result);
  EXPECT_FALSE(insertEnabled);
  EXPECT_TRUE(overlayChecked);
  EXPECT_TRUE(enabledAgain);
  EXPECT_TRUE(stillOverlay);
  EXPECT_EQ(0, w.InsertMode);
  // A cancelled paste from a chosen file imports nothing.
  am::AnswerWhenOpens("ImportClipfileModal", 2);
  ws->GotoRow(1);
  EXPECT_EQ(0, ws->Paste((dir + "in.csv").c_str(), 0, 1));
  EXPECT_EQ(1, ws->Rows);
  EXPECT_EQ("", storetest::Cell(*ws, 1));
  am::AnswerWhenOpens("ImportClipfileModal", 1);
  EXPECT_EQ(1, ws->Paste((dir + "in.csv").c_str(), 0, 1));
  EXPECT_EQ(2, ws->Rows);
  ws->Close();
}

TEST_F(ImportDialogTest, TargetSwapsExchangeColumnsAndRaiseTheFieldCount) {
  auto ws = Filled("S", {{""}});
  CLIPREADER r("", "", ws.get(), 0);
  IMPORTWIZARD w(r);  // the command logic without a window
  w.FirstField = 3;
  w.OnCommand(9 + 4 * 1);  // row 2: field 5
  EXPECT_EQ(5, w.PendingSwap);
  w.OnCommand(9 + 4 * 4);  // row 5: field 8
  EXPECT_EQ(0, w.PendingSwap);
  EXPECT_EQ(0, r.TargetColumn[5]);  // field 8 had no column
  EXPECT_EQ(5, r.TargetColumn[8]);
  EXPECT_EQ(8, r.FieldCount);
  ws->Close();
}

}  // namespace
