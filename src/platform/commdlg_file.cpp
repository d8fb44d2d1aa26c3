// The open and save file choosers: a file name, the files of the current
// folder that match the pattern, and the folders to move through.
#include <unistd.h>

#include <memory>

#include "platform/commdlg.h"
#include "platform/commdlg_modal.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/window.h"

namespace plat {
namespace {

// Runs the modal file chooser and the small message box. RunFileChooser settles the title, pattern
// and start folder; FileChooser then holds the folder and pattern on show, and Refresh rebuilds
// both lists from them, so a change to either must be followed by a Refresh. Accept takes the
// typed or selected name as a new pattern, a folder to open or a file to check, and only a file
// that passes the checks ends the dialog with a result.
constexpr int kIdName = 1152;
constexpr int kIdFiles = 1120;
constexpr int kIdFolders = 1121;
constexpr int kIdFolderText = 1088;
constexpr int kIdFilter = 1136;
constexpr int kIdHelp = 1038;

std::string Normalise(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string CurrentFolder() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return "/";
  return FromHostName(buf);
}

// Puts a relative path under the current folder. Any ".." inside is left in place, which is why
// RunFileChooser passes the result through Tidy.
std::string Absolute(const std::string& path) {
  std::string p = Normalise(path);
  if (p.empty() || p == ".") return CurrentFolder();
  if (p[0] == '/') return p;
  std::string cwd = CurrentFolder();
  return Normalise(cwd + "/" + p);
}

// Resolves "." and ".." components textually.
std::string Tidy(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t pos = 0;
  std::string p = Normalise(path);
  // The bound includes p.size() so that the last component is handled like the others; an empty
  // one is skipped. For /a/../b the parts go from a to none to b, giving /b.
  while (pos <= p.size()) {
    std::size_t slash = p.find('/', pos);
    if (slash == std::string::npos) slash = p.size();
    std::string part = p.substr(pos, slash - pos);
    if (part == "..") {
      // At the root there is nothing to remove, so ".." stays at the root.
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    pos = slash + 1;
  }
  std::string out;
  for (const std::string& part : parts) out += "/" + part;
  return out.empty() ? "/" : out;
}

std::string Join(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Trim(const std::string& s) {
  std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  std::size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

struct FileChooser {
  FileDialogRequest req;
  bool save = false;
  std::string folder;
  std::string pattern;
  std::string result;
  std::vector<std::string> folders;  // as listed: ".." first when there is a parent
  Hwnd h = 0;

  void Refresh() {
    SetDlgItemText(h, kIdFolderText, folder);
    SendDlgItemMessage(h, kIdFiles, kLbResetContent, 0, 0);
    SendDlgItemMessage(h, kIdFolders, kLbResetContent, 0, 0);
    folders.clear();
    if (folder != "/") folders.push_back("..");
    std::vector<FolderEntry> entries;
    // Asks for every entry and applies the pattern to files alone below; filtering here would hide
    // the folders too.
    ListFolder(folder, "*", &entries);
    for (const FolderEntry& e : entries) {
      if (e.isFolder) {
        // A link to a folder appears in neither list.
        if (!e.isLink) folders.push_back(e.name);
      } else if (WildcardMatch(pattern, e.name)) {
        SendDlgItemMessage(h, kIdFiles, kLbAddString, 0, reinterpret_cast<Lparam>(e.name.c_str()));
      }
    }
    for (const std::string& f : folders)
      SendDlgItemMessage(h, kIdFolders, kLbAddString, 0, reinterpret_cast<Lparam>(f.c_str()));
  }

  void EnterFolder(const std::string& name) {
    std::string next = name == ".." ? Tidy(folder + "/..") : Join(folder, name);
    // Checked before folder changes, so a refused folder leaves the dialog showing what it did.
    if (!IsFolder(next)) {
      CommonMessage(h, req.title, next + "\nThis folder cannot be opened.", false);
      return;
    }
    folder = next;
    Refresh();
  }

  std::string Selected(int list) {
    int i = static_cast<int>(SendDlgItemMessage(h, list, kLbGetCurSel, 0, 0));
    // A negative index means nothing is selected; callers take the empty string as that.
    if (i < 0) return "";
    std::string t;
    // This list box writes to a std::string whose address is passed, not to a character buffer.
    SendDlgItemMessage(h, list, kLbGetText, static_cast<Wparam>(i), reinterpret_cast<Lparam>(&t));
    return t;
  }

  // A refusal leaves the name selected in its field, ready to be retyped.
  void Refuse(const std::string& text) {
    CommonMessage(h, req.title, text, false);
    SetFocus(GetDlgItem(h, kIdName));
    SendDlgItemMessage(h, kIdName, kEmSetSel, 0, -1);
  }

  void Accept() {
    // Enter in the folder list opens the folder.
    if (GetFocus() == GetDlgItem(h, kIdFolders) && !Selected(kIdFolders).empty()) {
      EnterFolder(Selected(kIdFolders));
      return;
    }
    std::string name = Trim(GetDlgItemText(h, kIdName));
    if (name.empty()) {
      name = Selected(kIdFiles);
      if (name.empty()) return;
    }
    if (name.find_first_of("*?") != std::string::npos) {
      std::string n = Normalise(name);
      std::size_t slash = n.find_last_of('/');
      if (slash != std::string::npos) {
        std::string dir = n.substr(0, slash);
        std::string f = dir.empty() ? "/" : (dir[0] == '/' ? dir : Join(folder, dir));
        if (!IsFolder(f)) {
          Refuse(name + "\nPath not found.\nCheck the path and try again.");
          return;
        }
        folder = Tidy(f);
        pattern = n.substr(slash + 1);
      } else {
        pattern = n;
      }
      SetDlgItemText(h, kIdFilter, pattern);
      SetDlgItemText(h, kIdName, "");
      Refresh();
      return;
    }
    std::string n = Normalise(name);
    // The name is not empty here and Normalise leaves at least one character, so n[0] exists.
    std::string full = Tidy(n[0] == '/' ? n : Join(folder, n));
    // The name of a folder opens it instead of being accepted.
    if (IsFolder(full)) {
      folder = full;
      SetDlgItemText(h, kIdName, "");
      Refresh();
      return;
    }
    // Tidy always gives a leading slash, so one is found; for /a.txt the parent comes out empty
    // and is put right below.
    std::string parent = full.substr(0, full.find_last_of('/'));
    if (parent.empty()) parent = "/";
    if (!IsFolder(parent)) {
      Refuse(name + "\nPath not found.\nCheck the path and try again.");
      return;
    }
    if (!save && req.mustExist && !Exists(full)) {
      Refuse(name + "\nFile not found.\nCheck the file name and try again.");
      return;
    }
    // The question is asked only when the file exists; answering No returns to the name field with
    // the dialog still open.
    if (save && req.overwritePrompt && Exists(full) &&
        !CommonMessage(h, req.title, BaseName(full) + " already exists.\nDo you want to replace it?", true)) {
      SetFocus(GetDlgItem(h, kIdName));
      SendDlgItemMessage(h, kIdName, kEmSetSel, 0, -1);
      return;
    }
    result = full;
    EndDialog(h, 1);
  }

  Lresult Proc(Hwnd hwnd, uint32_t msg, Wparam w, Lparam) {
    if (msg == kWmInitDialog) {
      h = hwnd;
      CentreDialog(hwnd);
      SetWindowText(hwnd, req.title);
      SetDlgItemText(hwnd, kIdFilter, req.filterText.empty() ? pattern : req.filterText);
      SetDlgItemText(hwnd, kIdName, req.fileName);
      SetDlgItemText(hwnd, 1, save ? "Save" : "Open");
      if (!req.showHelp) ShowDlgItems(hwnd, kIdHelp, kIdHelp, false);
      Refresh();
      SetFocus(GetDlgItem(hwnd, kIdName));
      SendDlgItemMessage(hwnd, kIdName, kEmSetSel, 0, -1);
      return 0;
    }
    if (msg != kWmCommand) return 0;
    unsigned id = LoWord(w), code = HiWord(w);
    switch (id) {
      case kIdOk:
        if (code == kBnClicked) Accept();
        return 1;
      case kIdCancel:
        EndDialog(hwnd, 0);
        return 1;
      case kIdHelp:
        if (req.owner) SendMessage(req.owner, kWmHelp, 0, 0);
        return 1;
      case kIdFiles:
        if (code == kLbnSelChange) SetDlgItemText(hwnd, kIdName, Selected(kIdFiles));
        if (code == kLbnDblClk) {
          // Accept prefers the name field to the list selection, so the double-clicked name must
          // be put there first.
          SetDlgItemText(hwnd, kIdName, Selected(kIdFiles));
          Accept();
        }
        return 1;
      case kIdFolders:
        if (code == kLbnDblClk && !Selected(kIdFolders).empty()) EnterFolder(Selected(kIdFolders));
        return 1;
    }
    return 0;
  }
};

bool RunFileChooser(const FileDialogRequest& request, bool save, std::string* path) {
  auto fc = std::make_unique<FileChooser>();
  fc->req = request;
  fc->save = save;
  if (fc->req.title.empty()) fc->req.title = save ? "Save As" : "Open";
  fc->pattern = request.pattern.empty() ? "*.*" : request.pattern;
  fc->folder = Tidy(Absolute(request.folder));
  // A start folder that cannot be used is replaced by the current one without a message.
  if (!IsFolder(fc->folder)) fc->folder = Tidy(CurrentFolder());
  // The callback borrows the chooser, which fc keeps alive until the modal run is over and the
  // result has been copied.
  FileChooser* raw = fc.get();
  intptr_t r = RunCommonDialog("FileDialog", request.owner,
                         [raw](Hwnd h, uint32_t m, Wparam w, Lparam l) { return raw->Proc(h, m, w, l); });
  if (r != 1) return false;
  if (path) *path = raw->result;
  return true;
}

}  // namespace

bool AskOpenFile(const FileDialogRequest& request, std::string* path) { return RunFileChooser(request, false, path); }
bool AskSaveFile(const FileDialogRequest& request, std::string* path) { return RunFileChooser(request, true, path); }

// Shows at most three lines, in controls 3 to 5; text after a third line break is dropped. The
// callback refers to this function's locals, so they must last until RunCommonDialog returns.
bool CommonMessage(Hwnd owner, const std::string& title, const std::string& text, bool yesNo) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (lines.size() < 3) {
    std::size_t nl = text.find('\n', pos);
    lines.push_back(text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos));
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  intptr_t r = RunCommonDialog("CommonMessage", owner, [&](Hwnd h, uint32_t m, Wparam w, Lparam) -> Lresult {
    if (m == kWmInitDialog) {
      CentreDialog(h);
      if (!title.empty()) SetWindowText(h, title);
      for (std::size_t i = 0; i < lines.size(); ++i) SetDlgItemText(h, 3 + static_cast<int>(i), lines[i]);
      if (yesNo) {
        // Swaps button 1 for buttons 6 and 7 and makes 6 both the default and the focused control.
        ShowDlgItems(h, 1, 1, false);
        ShowDlgItems(h, 6, 7, true);
        SetDefaultId(h, 6);
        SetFocus(GetDlgItem(h, 6));
        return 0;
      }
      return 1;
    }
    if (m == kWmCommand) {
      unsigned id = LoWord(w);
      // Both layouts share this handler: 1 and 6 confirm, 2 and 7 refuse.
      if (id == 1 || id == 6) EndDialog(h, 1);
      if (id == 2 || id == 7) EndDialog(h, 0);
      return 1;
    }
    return 0;
  });
  return r == 1;
}

}  // namespace plat
