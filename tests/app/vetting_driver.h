// What the headless tests of the running program do over and over to reach
// a vetting sheet: generate the sheets through the options dialog, answer a
// pick list that opens in a modal loop, find the window of an open sheet and
// click one of its buttons. One copy here, so a change to how the program
// asks is mended in one place.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "project/project.h"
#include "ui/mainwindow.h"
#include "ui/window_table.h"
#include "vetting/vetting_sheets.h"
#include "vetting/vswdw.h"
#include "wswindow/pickers.h"

namespace apptest {

// Every box made from `templ` is acknowledged with its first button and its
// texts kept, joined by "|", for as long as the test runs.
inline int KeepBoxTexts(const char* templ, std::vector<std::string>& texts) {
  namespace am = plat::automation;
  return am::OnWindowOpen(
      templ,
      [&texts](plat::Hwnd d) {
        std::string text;
        for (const auto& c : am::ListControls(d)) text += c.text + "|";
        texts.push_back(text);
        am::ClickControl(d, 1);
      },
      false);
}

// Runs `open`, which starts a modal pick list; the first window of kind
// PICKER that shows meanwhile is handed to `input`, once. A pick list runs
// its own loop, so only the idle hook can reach it. The hook is gone when
// this returns, whatever `open` gives back.
template <class PICKER, class OPEN>
auto WithPicker(const std::function<void(PICKER*)>& input, OPEN open) -> decltype(open()) {
  namespace am = plat::automation;
  bool done = false;
  am::SetIdleHook([&]() {
    if (done) return true;
    for (const auto& e : WindowTable)
      if (auto* picker = dynamic_cast<PICKER*>(e.wdw)) {
        done = true;
        input(picker);
        break;
      }
    return true;
  });
  struct UNHOOK {
    ~UNHOOK() { am::SetIdleHook(nullptr); }
  } unhook;
  return open();
}

// An input for WithPicker that presses `keys` in turn.
template <class PICKER>
std::function<void(PICKER*)> PressKeys(std::vector<unsigned> keys) {
  return [keys](PICKER*) {
    for (unsigned k : keys) plat::automation::PressKey(k);
  };
}

// Edit > Vetting Sheets with `keys` pressed in its chooser; false when the
// menu item could not be chosen.
inline bool ChooseVettingSheetWith(std::vector<unsigned> keys) {
  namespace am = plat::automation;
  return WithPicker<SELECTFROMWSWDW>(PressKeys<SELECTFROMWSWDW>(std::move(keys)), [] {
    const bool chosen = am::ChooseMenuItem(MainWindow->hwnd, 15302);
    am::PumpPending();
    return chosen;
  });
}

// The chooser opens on the list's current row; Home goes to the first, and
// `down` rows below it is the one taken.
inline bool ChooseVettingSheet(int down = 0) {
  std::vector<unsigned> keys{plat::kVkHome};
  for (int i = 0; i < down; ++i) keys.push_back(plat::kVkDown);
  keys.push_back(plat::kVkReturn);
  return ChooseVettingSheetWith(std::move(keys));
}

// Project > Open with Enter in the job chooser, which starts on the first
// job; false when the menu item could not be chosen.
inline bool OpenFirstJob() {
  namespace am = plat::automation;
  am::OnWindowOpen("Select JOB Code TO OPEN", [](plat::Hwnd) { am::PressKey(plat::kVkReturn); });
  const bool chosen = am::ChooseMenuItem(MainWindow->hwnd, 15201);
  am::PumpPending();
  return chosen;
}

// Vetting > Generate with the options as the dialog offers them; false when
// the menu item could not be chosen.
inline bool GenerateVettingSheets() {
  namespace am = plat::automation;
  am::OnWindowOpen("VettingOptionsModal", [](plat::Hwnd d) { am::ClickControl(d, 1); });
  const bool chosen = am::ChooseMenuItem(MainWindow->hwnd, 15401);
  am::PumpPending();
  return chosen;
}

// The open vetting sheet of a package in the current project, or null.
inline VETSHEET* OpenVettingSheet(const std::string& code) {
  for (WS* s : CurrentProject->OpenVettingSheets)
    if (auto* v = dynamic_cast<VETSHEET*>(s); v && v->Code == code) return v;
  return nullptr;
}

// The window of that sheet, or null.
inline VSWDW* VettingWindowOf(const std::string& code) {
  VETSHEET* s = OpenVettingSheet(code);
  return s ? dynamic_cast<VSWDW*>(s->Window) : nullptr;
}

// The middle of a button of the sheet's window, on the screen.
inline plat::Point ButtonCentre(VSWDW* w, int id) {
  plat::Rect r{};
  w->GetButtonRect(id, &r);
  return plat::ClientToScreen(w->hwnd, plat::Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// Whether the button is shown at all: a hidden one has an empty rectangle.
inline bool ButtonShown(VSWDW* w, int id) {
  plat::Rect r{};
  w->GetButtonRect(id, &r);
  return r.right > r.left;
}

// Clicks a button of the sheet's window. The clock goes on first, far enough
// that two clicks on one button are not a double click.
inline void ClickSheetButton(VSWDW* w, int id) {
  namespace am = plat::automation;
  const plat::Point p = ButtonCentre(w, id);
  am::AdvanceClock(2000);
  am::Click(p);
  am::PumpPending();
}

}  // namespace apptest
