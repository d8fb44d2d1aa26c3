// The message boxes and their runners.
#include "ui/message_boxes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ui/draw.h"
#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "ui/wait.h"
#include "ui/window_table.h"

namespace {

// The error box reports its own missing template through itself; the
// second attempt stays silent instead of recursing.
int gErrorBoxDepth = 0;

void ArrowCursor() {
  if (TheSystem) TheSystem->SetArrowCursor();
}

}  // namespace

// Fills all n lines whatever the text holds: "Disk full,Retry" with n = 3 gives "Disk full",
// "Retry" and an empty line. A null text gives empty lines, and fields beyond the nth are dropped.
void SplitLines(const char* text, char separator, char (*lines)[100], int n) {
  const char* p = text ? text : "";
  for (int i = 0; i < n; ++i) {
    const char* end = std::strchr(p, separator);
    size_t len = end ? static_cast<size_t>(end - p) : std::strlen(p);
    // Only the copy is cut to 99 characters; the next field still starts after the separator, so
    // the cut tail does not spill into it.
    if (len > 99) len = 99;
    std::memcpy(lines[i], p, len);
    lines[i][len] = 0;
    // After the last field p rests on the terminator, which makes the remaining lines empty.
    p = end ? end + 1 : p + std::strlen(p);
  }
}

// ---- ERRORMESSAGE -----------------------------------------------------------------

ERRORMESSAGE::ERRORMESSAGE(const char* text) {
  DisableAllWindows();
  bool made = false;
  // The depth is raised only around Create, so an error reported while a finished box is on screen
  // still gets its own box.
  if (gErrorBoxDepth == 0) {
    ++gErrorBoxDepth;
    ++CreatingErrorBox;
    made = Create("ErrorMessageModal", 0) != 0;
    --CreatingErrorBox;
    --gErrorBoxDepth;
  }
  if (!made) {
    EnableAllWindows();
    result = 2;
    return;
  }
  Centre();
  char lines[3][100];
  SplitLines(text, ',', lines, 3);
  for (int i = 0; i < 3; ++i) SetItemTextPadded(2 + i, lines[i]);
  Show();
  MakeTopmost();
  Exec();
  EnableAllWindows();
  Destroy();
}

void ERRORMESSAGE::OnCommand(int id) {
  if (id == 1 || id == 2) Done(id);
}

// ---- INFORM -------------------------------------------------------------------------

INFORM::INFORM(const char* text, char separator) {
  DisableAllWindows();
  if (!Create("InformationModal", 0)) {
    EnableAllWindows();
    result = 2;
    return;
  }
  CentreHigh();
  char lines[4][100];
  SplitLines(text, separator, lines, 4);
  for (int i = 0; i < 4; ++i) SetItemText(2 + i, lines[i]);
  MakeTopmost();
}

// The box takes itself down here, giving back the constructor's disabling, where REQUEST and
// CONFIRM do so in their destructors.
void INFORM::OnCommand(int id) {
  if (id != 1) return;
  Done(1);
  EnableAllWindows();
  Destroy();
}

// ---- REQUEST --------------------------------------------------------------------------

REQUEST::REQUEST(const char* prompt, char* answerBuffer, const char* templateName) : answer(answerBuffer) {
  DisableAllWindows();
  if (!Create(templateName, 0)) {
    EnableAllWindows();
    result = 2;
    return;
  }
  Centre();
  Show();
  char head[100];
  const char* p = prompt ? prompt : "";
  const char* comma = std::strchr(p, ',');
  // Only the first comma splits the prompt: "Name,first,last" puts "Name" in item 3 and
  // "first,last" in item 4.
  size_t len = comma ? static_cast<size_t>(comma - p) : std::strlen(p);
  if (len > 99) len = 99;
  std::memcpy(head, p, len);
  head[len] = 0;
  SetItemTextPadded(3, head);
  SetItemTextPadded(4, comma ? comma + 1 : "");
  SetItemText(5, answer ? answer : "");
  FocusItem(5);
  MakeTopmost();
}

REQUEST::~REQUEST() {
  if (hwnd) {
    // The answer reaches the caller's buffer only here, only after OK, and must be read before
    // Destroy takes the item away.
    if (result == 1 && answer) GetItemText(5, answer);
    EnableAllWindows();
    Destroy();
  }
  // The box owns pickList, which therefore has to come from new[] or be null.
  delete[] pickList;
  pickList = nullptr;
}

void REQUEST::OnCommand(int id) {
  result = id;
  if (id == 1 || id == 2) {
    Done(id);
    return;
  }
  if (id == 6 && pickList) {
    int selection = 1;
    char* chosen = PickFromList(6, pickList, 30, &selection);
    // An empty choice leaves the typed answer as it was.
    if (chosen[0]) SetItemText(5, chosen);
    FocusItem(5);
  }
}

// ---- CONFIRM ---------------------------------------------------------------------------

CONFIRM::CONFIRM(const char* question) {
  DisableAllWindows();
  if (!Create("ConfirmModal", 0)) {
    EnableAllWindows();
    result = 0;
    return;
  }
  CentreHigh();
  char lines[3][100];
  SplitLines(question, ',', lines, 3);
  for (int i = 0; i < 3; ++i) SetItemTextPadded(3 + i, lines[i]);
  Exec();
}

CONFIRM::~CONFIRM() {
  if (!hwnd) return;
  EnableAllWindows();
  Destroy();
}

void CONFIRM::OnCommand(int id) {
  if (id == 1) Done(1);
  else if (id == 2) Done(0);
}

// ---- OPTIONS ------------------------------------------------------------------------------

OPTIONS::OPTIONS(const char* title, const char* choices) {
  DisableAllWindows();
  if (!Create("OptionsModal", 0)) {
    EnableAllWindows();
    chosen = 0;
    return;
  }
  CentreHigh();
  char lines[3][100];
  SplitLines(title, ',', lines, 3);
  for (int i = 0; i < 3; ++i) SetItemTextPadded(6 + i, lines[i]);
  char options[3][100];
  SplitLines(choices, ',', options, 3);
  shown = 0;
  // The first empty choice ends the list: "A,,C" offers only A.
  while (shown < 3 && options[shown][0]) {
    SetItemText(3 + shown, options[shown]);
    ++shown;
  }
  // With two choices shown, this hides item 5 alone.
  if (shown < 3) HideItems(3 + shown, 5);
  // The second choice is preselected, unless it is not offered.
  chosen = shown >= 2 ? 2 : shown;
  // Choice n is item n + 2, so the preselected choice 2 is item 4; 0 selects none.
  SelectRadio(3, 5, chosen ? chosen + 2 : 0);
  HideItems(2, 2);
  // The preselected answer takes the focus, so that Space keeps it rather
  // than taking the first choice.
  Exec(chosen ? chosen + 2 : 0);
}

OPTIONS::~OPTIONS() {
  if (!hwnd) return;
  EnableAllWindows();
  Destroy();
}

void OPTIONS::OnCommand(int id) {
  if (id >= 3 && id <= 5) {
    // Ignores a radio item whose choice is not offered.
    if (id - 2 > shown) return;
    SelectRadio(3, 5, id);
    chosen = id - 2;
    return;
  }
  if (id == 1) {
    Done(id);
  } else if (id == 2) {
    // Cancelling must clear the choice, because one was preselected or clicked before.
    chosen = 0;
    Done(id);
  }
}

// ---- STATUS -------------------------------------------------------------------------------

STATUS::STATUS(const char* text, int v) : value(v) {
  ShowStatus(text, 1);
  if (MainWindow) MainWindow->ShowStop();
}

// ShowReady clears AbortRequested, so code that needs to know of an abort must read it while this
// object still exists.
STATUS::~STATUS() { ShowReady(); }

void STATUS::OnCommand(int) {}
void STATUS::SetLine1(const char* text) { ShowStatus(text, 1); }
void STATUS::SetLine3(const char* text) { ShowStatus(text, 3); }

void STATUS::SetPage(int page) {
  pageNumber = page;
  char text[60];
  std::snprintf(text, sizeof text, "Page %d :: Line %d", page, lineNumber);
  ShowStatus(text, 3);
}

// ---- runners --------------------------------------------------------------------------------

void ShowErrorMessage(const char* text) {
  ArrowCursor();
  ERRORMESSAGE box(text);
}

void ShowInformationSep(const char* text, char separator) {
  ArrowCursor();
  INFORM box(text, separator);
  box.Exec();
}

void ShowInformation(const char* text) { ShowInformationSep(text, ','); }

int AskRequest(const char* prompt, char* answer) {
  ArrowCursor();
  int proceeded;
  {
    REQUEST box(prompt, answer);
    box.Exec();
    proceeded = box.Proceeded();
  }
  return proceeded;
}

int AskPassword(const char* prompt, char* answer) {
  // REQUEST shows the buffer's content as the initial answer, so it is emptied first; after a
  // cancel it stays empty.
  if (answer) answer[0] = 0;
  ArrowCursor();
  int proceeded;
  {
    REQUEST box(prompt, answer, "PasswordModal");
    box.Exec();
    proceeded = box.Proceeded();
  }
  return proceeded;
}

int AskYesNo(const char* question) {
  ArrowCursor();
  CONFIRM box(question);
  return box.result;
}

void ShowOutOfMemory() { ShowErrorMessage("Insufficient Memory Available"); }

void OutOfMemory() {
  ShowErrorMessage("Out of Memory");
  // exit runs the static destructors and exit handlers, but not the destructors of objects still
  // on the stack.
  std::exit(-1);
}
