// The file choosers: the open dialog's filter and start folder, the save
// dialog's proposed name, and the sorted pick list of a folder's files.
#include <string>

#include "app/file_choosers.h"
#include "app_fixture.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/backend.h"
#include "platform/message.h"
#include "platform/vkeys.h"
#include "ui/window_table.h"

namespace {

namespace am = plat::automation;

// Drives the open dialog, the save dialog and the pick list without a user. Each chooser returns
// only when it has been answered, so a test sets its watcher or idle hook before the call and
// checks the result after it. In the file dialog, control 1152 holds the name, 1 accepts and 2
// cancels.
class FileChoosers : public apptest::HeadlessProgramTest {};

// Joins control texts and list items, so a search finds a text wherever the dialog shows it.
std::string AllTexts(plat::Hwnd d) {
  std::string all;
  for (const auto& c : am::ListControls(d)) {
    all += c.text + "|";
    for (const auto& i : c.items) all += i + "|";
  }
  return all;
}

TEST_F(FileChoosers, OpenShowsThePatternAndStartsInTheFolder) {
  apptest::WriteBytes("a.import", "x");
  std::string seen;
  am::OnWindowOpen("FileDialog", [&](plat::Hwnd d) {
    seen = AllTexts(d);
    am::SetControlText(d, 1152, "a.import");
    am::PressControl(d, 1);
  });
  std::string chosen = AskOpenFileName("*.import", (folder + "/").c_str());
  EXPECT_NE(seen.find("Files Type(*.import)"), std::string::npos) << seen;
  EXPECT_NE(chosen.find("a.import"), std::string::npos) << chosen;
  EXPECT_EQ(chosen.find('/'), std::string::npos) << chosen;  // program form
  am::AnswerWhenOpens("FileDialog", 2);
  EXPECT_STREQ(AskOpenFileName("*.import", folder.c_str()), "");
}

TEST_F(FileChoosers, SaveProposesTheNameAndCancelGivesZero) {
  std::string proposed;
  am::OnWindowOpen("FileDialog", [&](plat::Hwnd d) {
    proposed = am::GetControl(d, 1152).text;
    am::PressControl(d, 2);
  });
  // The buffer carries the proposal in; only the part after the last backslash is offered as the
  // name.
  char path[256] = "C:\\DATA\\report.csv";
  EXPECT_EQ(AskSaveFileName("Save", path, folder.c_str()), 0);
  EXPECT_EQ(proposed, "report.csv");
}

TEST_F(FileChoosers, APathTooLongForTheProgramIsRefusedNotCut) {
  // These 250 characters would fit the 256-byte buffer alone, but not with the folder in front.
  const std::string longName(250, 'n');
  std::string shown;
  am::OnWindowOpen("ErrorMessageModal", [&](plat::Hwnd d) {
    shown = am::GetControl(d, 2).text;
    am::PressControl(d, 1);
  });
  am::OnWindowOpen("FileDialog", [&](plat::Hwnd d) {
    am::SetControlText(d, 1152, longName);
    am::PressControl(d, 1);
  });
  char path[256] = "report.csv";
  EXPECT_EQ(AskSaveFileName("Save", path, folder.c_str()), 0);
  // A refusal leaves the caller's path as it was.
  EXPECT_STREQ(path, "report.csv");
  EXPECT_NE(shown.find("too long"), std::string::npos) << shown;
}

TEST_F(FileChoosers, PickListIsSortedByBytes) {
  for (const char* n : {"Bx.exe", "ax.exe", "Cx.exe", "note.txt"}) apptest::WriteBytes(n, "x");
  std::vector<std::string> items;
  // The pick list is a plain window, not a dialog, so its rows are read from the drawn texts once
  // the program is idle.
  am::SetIdleHook([&]() {
    for (const auto& w : am::ListWindows()) {
      if (w.dialog || !w.visible) continue;
      for (const auto& t : am::DrawnTexts(w.hwnd)) items.push_back(t.text);
    }
    am::PressKey(plat::kVkReturn);
    // The hook removes itself, so Enter is pressed once.
    am::SetIdleHook(nullptr);
    return true;
  });
  std::string chosen = PickFile(nullptr, plat::Rect{10, 10, 200, 30}, "*.exe", folder.c_str(), ".exe", 0);
  // Enter takes the first row, and the name comes back without ".exe".
  EXPECT_EQ(chosen, "Bx");
  std::string joined;
  for (const auto& t : items) joined += t + ",";
  size_t b = joined.find("Bx"), c = joined.find("Cx"), a = joined.find("ax");
  ASSERT_NE(b, std::string::npos) << joined;
  // In byte order B (66) and C (67) come before a (97); a sort blind to case would put ax first.
  EXPECT_LT(b, c);
  EXPECT_LT(c, a);
}

}  // namespace
