// The file choosers.
#include "app/file_choosers.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "base/paths.h"
#include "platform/commdlg.h"
#include "platform/window.h"
#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "ui/message_boxes.h"
#include "ui/picklist.h"
#include "ui/wait.h"
#include "ui/wdw.h"

namespace {

// Program paths use "\"; the dialogs give "/". A path the buffer cannot
// hold is refused: cut short, it would name some other file.
bool ToProgramPath(const std::string& in, char* out, size_t size) {
  // The size includes the closing null, so a 256-byte buffer takes 255 characters and refuses 256;
  // a refusal leaves the buffer untouched.
  if (in.size() >= size) {
    ShowErrorMessage("The path of the file chosen is too long");
    return false;
  }
  std::snprintf(out, size, "%s", in.c_str());
  NormaliseSlashes(out);
  return true;
}

// The window that was active when a file box opened gets activation and the
// keyboard back when it closes: the box has no owner to hand them back, and
// without this the keys went nowhere until the user clicked the window.
class KEEPACTIVE {
 public:
  KEEPACTIVE() : before(plat::GetActiveWindow()) {}
  ~KEEPACTIVE() {
    // The window may have been destroyed while the box was open.
    if (!before || !plat::IsWindow(before)) return;
    if (plat::GetActiveWindow() != before) plat::SetActiveWindow(before);
    // Climbs from the focused window through its parents: meeting the remembered window means that
    // it or one of its controls has the keyboard, which then stays there. Only a climb that ends
    // at null moves the focus.
    plat::Hwnd focus = plat::GetFocus();
    while (focus && focus != before) focus = plat::GetParent(focus);
    if (!focus) plat::SetFocus(before);
  }
  KEEPACTIVE(const KEEPACTIVE&) = delete;
  KEEPACTIVE& operator=(const KEEPACTIVE&) = delete;

 private:
  plat::Hwnd before;
};

}  // namespace

// The result is never null: it is empty after a cancel or a refused path, and sits in a static
// buffer that the next call overwrites.
char* AskOpenFileName(const char* pattern, const char* folder) {
  static char result[256];
  char start[256];
  std::snprintf(start, sizeof start, "%s", folder ? folder : "");
  StripBackslash(start);
  result[0] = 0;
  plat::FileDialogRequest r;
  r.pattern = pattern ? pattern : "*.*";
  r.filterText = "Files Type(" + r.pattern + ")";
  r.folder = start;
  r.mustExist = true;
  r.showHelp = true;
  std::string chosen;
  // Declared before the windows are disabled, so its destructor runs at the return, after they are
  // enabled again and can take the keyboard.
  KEEPACTIVE keep;
  DisableAllWindows();
  bool ok = plat::AskOpenFile(r, &chosen);
  EnableAllWindows();
  if (ok && !ToProgramPath(chosen, result, sizeof result)) result[0] = 0;
  return result;
}

// The path is both input and output and needs room for 256 characters: its name part is proposed
// in the box, while the starting folder comes from the last argument alone.
int AskSaveFileName(const char* title, char* path, const char* folder) {
  char dir[256] = {}, name[256] = {};
  SplitPath(path, dir, name);
  plat::FileDialogRequest r;
  r.owner = MainWindow ? MainWindow->hwnd : 0;
  r.title = title ? title : "";
  r.filterText = "Files Type(*.*)";
  r.pattern = "*.*";
  r.folder = folder ? folder : "";
  r.fileName = name;
  r.mustExist = false;
  r.overwritePrompt = true;
  r.showHelp = true;
  std::string chosen;
  KEEPACTIVE keep;
  bool ok = plat::AskSaveFile(r, &chosen);
  if (ok) ok = ToProgramPath(chosen, path, 256);
  // On a cancel or a refused path the caller gets just the name part back, so the return value
  // must be checked before the path is used.
  if (!ok) std::snprintf(path, 256, "%s", name);
  return ok ? 1 : 0;
}

char* PickFile(WDW* window, const plat::Rect& rect, const char* pattern, const char* folder,
               const char* removeText, int caseSensitive) {
  static char found[kFileListRows * kFileListStride];
  static char sorted[kFileListRows * kFileListStride];
  static char result[255];
  if (TheSystem) TheSystem->SetWaitCursor();
  // Both tables are static and still hold the previous call's rows.
  std::memset(found, 0, sizeof found);
  std::memset(sorted, 0, sizeof sorted);
  char dir[300];
  std::snprintf(dir, sizeof dir, "%s", folder ? folder : "");
  ListFiles(found, kFileListStride, pattern, dir, removeText, caseSensitive, kFileListRows);
  SortTextTable(found, sorted, kFileListStride);
  if (TheSystem) TheSystem->SetArrowCursor();
  plat::Hwnd owner = window ? window->hwnd : 0;
  plat::Point tl = owner ? plat::ClientToScreen(owner, plat::Point{rect.left, rect.top})
                         : plat::Point{rect.left, rect.top};
  plat::Point br = owner ? plat::ClientToScreen(owner, plat::Point{rect.right, rect.bottom})
                         : plat::Point{rect.right, rect.bottom};
  // The list hangs below the given rectangle at the same width, 200 high: a bottom edge at screen
  // height 300 gives 300 to 500.
  plat::Rect screen{tl.x, br.y, br.x, br.y + 200};
  result[0] = 0;
  int selection = 1;
  char chosen[kFileListStride] = {};
  {
    // The chooser does all its work within this block and is gone before its choice is copied; if
    // it writes nothing, the result stays empty.
    SELECTFROMLISTWDW pick(owner, sorted, kFileListStride, screen, chosen, &selection);
  }
  std::snprintf(result, sizeof result, "%s", chosen);
  return result;
}
