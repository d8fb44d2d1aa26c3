// DLG, the base class of every dialog of the program: created from a named
// template, entered in the table of windows, and as a rule run modally by
// Exec in a nested loop that its command handler ends with Done.
// The dialog procedure finds the object and calls its eight virtual
// operations.
#pragma once

#include <cstdint>

#include "platform/message.h"
#include "platform/types.h"

namespace plat {
class Dc;
}

class PROJECT;
class WDW;

// Dialog kinds that may be open only once; every other dialog uses 0.
enum : uint16_t {
  kDialogAny = 0,
  kDialogPrinterDefaults = 3,
  kDialogVideoDefaults = 4,
  kDialogCalculator = 11,
};
constexpr int kDialogKinds = 16;
extern uint16_t OpenDialogCount[kDialogKinds];

class DLG {
 public:
  DLG();
  DLG(const DLG&) = delete;
  DLG& operator=(const DLG&) = delete;
  virtual ~DLG();

  // ---- virtual operations, in the program's order -------------------------
  virtual void Activate();
  virtual void OnCommand(int id);
  virtual void Close();
  virtual void OnKey(int code);
  virtual void MoveTo(int x, int y);
  virtual void Spare();
  virtual void PickCell(int column, int row);
  virtual void Paint();

  // ---- life -----------------------------------------------------------------
  // 1 when the dialog exists afterwards. A missing template shows
  // "Modal '%s' not found"; a full table of windows shows its message.
  int Create(const char* templateName, uint16_t kind);
  // Runs the dialog modally: enables and shows it, puts the focus on the
  // item (none for 0), and runs the nested loop until Done ends it; the
  // result starts the loop at 0, whatever setting up sent. Gives back the
  // key of the message that ended the loop; 0 without a dialog.
  unsigned Exec(int focusItem = 0);
  // Exec for a box that goes by itself: the loop also ends durationMs after
  // startTick (elapsed on the tick count, so a wrap cannot end it early).
  unsigned ExecTimed(uint32_t startTick, uint32_t durationMs);
  // Ends the loop Exec runs, with the result given.
  void Done(int value);
  // After a nested loop a command started (a pick list) has returned: the
  // loop Exec runs goes on. Outside that loop nothing is raised, so the
  // main loop never waits with the flag up.
  void Resume();
  // Non-zero while Exec's loop runs: commands sent while the dialog is set
  // up and shown are not the user's.
  int Running() const { return running; }
  void Destroy();
  void MakeModal();
  void Hide();
  void Show();
  void SetActive();
  void CentreHigh();
  void Centre();
  void BringToTop();
  void MakeTopmost();
  void Disable();
  void Enable();
  int IsDisabled() const { return disableCount != 0; }
  void InvalidateAll();
  int Register();
  void Unregister();
  // Non-zero between a successful Create and Destroy.
  int Exists() const { return hwnd != 0; }

  // ---- controls ---------------------------------------------------------------
  char* GetItemText(int id, char* buffer);  // at most 79 characters
  void SetItemText(int id, const char* text);
  void SetItemTextPadded(int id, const char* text);
  int GetEditSelection(int id);
  void SetEditLimit(int id, int n);
  void FocusItem(int id);
  void SetCaret(int id, int position);
  void SetScroll(int id, int position);
  int GetScrollInfo();
  void GetItemRect(int id, plat::Rect* out);
  int IsChecked(int id);
  void CheckItem(int id, int state);
  void SelectRadio(int first, int last, int id);
  int GetCheckedRadio(int first, int last);
  void HideItems(int first, int last);
  void ShowItems(int first, int last);
  void EnableItems(int first, int last, int enable);
  // Runs a pick list 200 pixels high under the control; the chosen item's
  // text (empty when nothing was chosen) in a buffer shared by all dialogs.
  char* PickFromList(int id, const char* list, int itemWidth, int* selection);

  // ---- fields -----------------------------------------------------------------
  void* procedure = nullptr;
  WDW* savedLockWdw = nullptr;
  DLG* savedLockDlg = nullptr;
  uint16_t savedLockKind = 0;
  plat::Dc* dc = nullptr;
  int32_t hidden = 0;
  int32_t modal = 0;
  int16_t disableCount = 0;
  plat::Hwnd hwnd = 0;
  plat::Hwnd lastHiddenDialog = 0;
  plat::Hwnd ownerWindow = 0;
  plat::Msg lastScroll;
  uint16_t dialogKind = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t helpId = 0;
  int32_t result = 0;
  const char* menuName = nullptr;
  PROJECT* ownerProject = nullptr;

 private:
  // The loop Exec runs, without its set-up.
  unsigned RunModal(int filter = 0);
  // Exec's set-up and the scope around the loop it runs.
  template <class LOOP>
  unsigned RunLoop(int focusItem, LOOP loop);
  int running = 0;
};

// The dialog hidden last (nothing reads it but the dialogs created after).
extern plat::Hwnd LastHiddenDialog;
// The calculator, which lives without a caller and frees itself.
extern DLG* CalculatorWindow;
