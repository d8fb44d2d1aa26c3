// The soak driver: runs the real program (start-up, main loop, exit) on a
// program folder and, each time the program waits for input, does one thing
// a person could do, chosen from the seed and what is on the screen: menu
// commands, keys, typed texts, clicks, double clicks, drags, answers to
// boxes. After every action it checks that the window table and the modal
// state hold together and every window is on the screen, and over a stretch
// of actions that the input still reaches windows and changes what is shown.
// tools/soak runs it as a child and watches it.
//
//   soak_driver --folder DIR --seed S [--first-step K] [--stop-at K]
//               [--seconds N] [--bound SECONDS] [--log FILE] [--stats FILE]
//               [--end-at K] [--actions FILE [--skip N]] [--window] [--trace]
//   soak_driver --check --folder DIR
//
// --actions plays a list written by --log (from its N+1th entry) instead of
// random choices; --end-at begins the ending (unwinding to Exit) after step
// K instead of when the time is up; --trace writes what is on the screen
// before each step; --check checks the data files the run left and starts
// the program again on them.
//
// Exit status: 0 the run ended with Exit; 3 the program ended by an action
// before the time was up (the next run goes on from the step after); 1 a
// fault (one line "FAULT seed S step K: ..." on stderr).
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "app/sysfile.h"
#include "app/system.h"
#include "app/system_menus.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/backend.h"
#include "platform/help.h"
#include "platform/menu.h"
#include "platform/menu_bar.h"
#include "platform/message.h"
#include "platform/process.h"
#include "platform/single_copy.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "project/project.h"
#include "ui/dlg.h"
#include "ui/frame.h"
#include "ui/mainwindow.h"
#include "ui/project_services.h"
#include "ui/system_settings.h"
#include "ui/wdw.h"
#include "ui/window_table.h"
#include "worksheet/chaincheck.h"
#include "worksheet/ws.h"

namespace am = plat::automation;

namespace {

struct OPTIONS {
  std::string folder;
  uint64_t seed = 1;
  long firstStep = 1;
  long stopAt = -1;  // last step to take, -1 none
  long endAt = -1;   // the ending begins after this step, -1 when the time is up
  double seconds = 60;
  double bound = 10;  // seconds an action may take
  std::string log;
  std::string actions;  // a list to play instead of random choices
  long skip = 0;        // entries of the list a run before this one played
  std::string stats;
  bool window = false;
  bool check = false;
  bool trace = false;  // a line on stderr per step: what is on the screen
};
OPTIONS gOpt;

// ---- the record of what was done --------------------------------------------

FILE* gLog = nullptr;
long gStep = 0;
std::atomic<long> gBeat{0};
std::atomic<int64_t> gBeatAt{0};
std::set<int> gCommands;             // menu commands chosen and accepted
std::set<std::string> gWindowsSeen;  // dialog templates and window titles
long gActions = 0;

int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// What is on the screen, for the report.
void ListScreen() {
  for (const auto& w : am::ListWindows()) {
    std::fprintf(stderr, "  %s: '%s' (%s %s) at %d,%d %dx%d%s%s%s%s%s\n", w.visible ? "shown" : "hidden",
                 w.title.c_str(), w.className.c_str(), w.templateName.c_str(), w.rect.left, w.rect.top, w.rect.Width(),
                 w.rect.Height(), w.iconic ? " minimised" : "", w.active ? " active" : "", w.enabled ? "" : " disabled",
                 w.dialog ? " dialog" : "", FindWindowEntry(w.hwnd) ? "" : " (not in the window table)");
    if (w.visible && w.dialog) {
      std::string says;
      for (const auto& c : am::ListControls(w.hwnd))
        if (c.kind == plat::ControlKind::Static && !c.text.empty()) says += " '" + c.text + "'";
      if (!says.empty()) std::fprintf(stderr, "    it says:%s\n", says.c_str());
    }
  }
  std::fprintf(stderr, "  modal depth %d, focus %u, active %u, accept input %d, busy %d, lock kind %d, loop %d\n",
               ModalDepth, plat::GetFocus(), plat::GetActiveWindow(), AcceptInput, BusyFlag, ModalLock.kind,
               ModalLoopActive);
}

[[noreturn]] void Fault(const std::string& what) {
  std::fprintf(stderr, "FAULT seed %llu step %ld: %s\n", static_cast<unsigned long long>(gOpt.seed), gStep,
               what.c_str());
  ListScreen();
  void* frames[64];
  backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
  if (gLog) std::fflush(gLog);
  std::fflush(stderr);
  _exit(1);
}

void Record(const std::string& action) {
  ++gActions;
  if (gLog) {
    std::fprintf(gLog, "%ld %s\n", gStep, action.c_str());
    std::fflush(gLog);
  }
}

std::string Hex(const std::string& s) {
  std::string out;
  char b[3];
  for (unsigned char c : s) {
    std::snprintf(b, sizeof b, "%02x", c);
    out += b;
  }
  return out.empty() ? "-" : out;
}
std::string Unhex(const std::string& h) {
  std::string out;
  if (h == "-") return out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
  return out;
}

// ---- the consistency checks after every action --------------------------------

bool Registered(const void* object) {
  if (!object) return true;
  for (int i = 1; i < kWindowTableSize; ++i)
    if (WindowTable[i].handle && (WindowTable[i].wdw == object || WindowTable[i].dlg == object)) return true;
  return false;
}

void CheckState() {
  for (int i = 1; i < kWindowTableSize; ++i) {
    const WINDOWTABLEENTRY& e = WindowTable[i];
    if (!e.handle) continue;
    if (!plat::IsWindow(e.handle)) Fault("window table entry " + std::to_string(i) + " names a destroyed window");
    if (e.kind == KindWindow && (!e.wdw || e.wdw->hwnd != e.handle))
      Fault("window table entry " + std::to_string(i) + " and its window disagree");
    if (e.kind == KindDialog && !e.dlg) Fault("window table entry " + std::to_string(i) + " has no dialog");
  }
  if (ModalDepth < 0) Fault("modal depth below 0");
  // Waiting at depth 0 is the main loop itself: a raised loop flag there is
  // one a nested loop failed to give back.
  if (ModalDepth == 0 && ModalLoopActive) Fault("the main loop waits with a modal loop's flag left raised");
  if (ModalLock.kind == KindWindow && !Registered(ModalLock.wdw)) Fault("the modal lock names a window gone");
  if (ModalLock.kind == KindDialog && !Registered(ModalLock.dlg)) Fault("the modal lock names a dialog gone");
  bool currentOpen = CurrentProject == nullptr;
  for (PROJECT* p : OpenProjects) {
    if (!p) continue;
    if (p == CurrentProject) currentOpen = true;
    if (!Registered(p->ActiveWindow)) Fault("project " + std::string(p->JobCodeText) + " names a closed active window");
    if (!Registered(p->Window)) Fault("project " + std::string(p->JobCodeText) + " names a closed project window");
  }
  if (!currentOpen) Fault("the current project is not an open one");
  // A window with no part on the screen is out of everyone's reach.
  const plat::Rect screen{0, 0, plat::ScreenWidth(), plat::ScreenHeight()};
  for (const auto& w : am::ListWindows())
    if (w.visible && !w.iconic && plat::IntersectRects(w.rect, screen).Empty())
      Fault("the window '" + w.title + "' lies wholly beyond the screen");
}

// ---- what is on the screen ------------------------------------------------------

struct FRONT {
  am::WindowInfo info;
  bool found = false;
};

// The window input goes to: the active one when shown and enabled, else the
// topmost shown and enabled one; a minimised window is only its bar.
FRONT Front() {
  FRONT f;
  const auto all = am::ListWindows();
  for (const auto& w : all)
    if (w.visible && !w.iconic && w.active && w.enabled) {
      f.info = w;
      f.found = true;
      return f;
    }
  for (const auto& w : all)
    if (w.visible && !w.iconic && w.enabled) {
      f.info = w;
      f.found = true;
      return f;
    }
  return f;
}

// The host window minimised: the program's windows are out of sight until a
// person brings it back from the machine's task bar.
bool HostMinimised() {
  const plat::Hwnd screen = plat::GetScreenWindow();
  return screen && plat::IsIconic(screen);
}

// The bar of the topmost minimised window that has one, as a point to click.
bool IconBarPoint(plat::Point* p) {
  for (const auto& w : am::ListWindows()) {
    if (!w.visible || !w.iconic) continue;
    const plat::Rect bar = am::IconBarOf(w.hwnd);
    if (bar.Empty()) continue;
    *p = plat::Point{(bar.left + bar.right) / 2, (bar.top + bar.bottom) / 2};
    return true;
  }
  return false;
}

// Whether the keys have a window to go to (the focus, else the active
// window, and it enabled), as the desktop decides where a key goes.
bool KeysLand() {
  plat::Hwnd t = plat::GetFocus();
  if (!t) t = plat::GetActiveWindow();
  return t && plat::IsWindow(t) && plat::IsWindowEnabled(t) && plat::IsWindowEnabled(plat::GetTopLevel(t));
}

// Whether a click there reaches a window or a minimised window's bar.
bool PointLands(plat::Point p) {
  if (plat::WindowFromPoint(p)) return true;
  for (const auto& w : am::ListWindows())
    if (w.visible && w.iconic && am::IconBarOf(w.hwnd).Contains(p)) return true;
  return false;
}

// What a person sees change from one action to the next: the windows, where
// they are and which of them take input, the focus, the open menus.
uint64_t ScreenPrint() {
  uint64_t h = 1469598103934665603ULL;
  auto mix = [&](int64_t v) { h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ULL; };
  for (const auto& w : am::ListWindows()) {
    mix(w.hwnd);
    mix(w.visible | w.enabled << 1 | w.iconic << 2 | w.active << 3);
    mix(w.rect.left);
    mix(w.rect.top);
    mix(w.rect.right);
    mix(w.rect.bottom);
  }
  mix(plat::GetFocus());
  mix(ModalDepth);
  for (const auto& m : plat::OpenMenus()) mix(m.hot);
  return h;
}

void NoteWindows() {
  for (const auto& w : am::ListWindows())
    if (w.visible) gWindowsSeen.insert(w.templateName.empty() ? "window: " + w.title : "dialog: " + w.templateName);
}

// ---- the actions ----------------------------------------------------------------

std::mt19937_64 gRng;
int Pick(int n) { return n <= 0 ? 0 : static_cast<int>(gRng() % static_cast<uint64_t>(n)); }
bool Chance(int percent) { return Pick(100) < percent; }

// The mouse stays on the screen: a point beyond it is none a person can
// click (the headless desktop would take it).
plat::Point OnScreen(plat::Point p) {
  return plat::Point{std::clamp(p.x, 0, plat::ScreenWidth() - 1), std::clamp(p.y, 0, plat::ScreenHeight() - 1)};
}

// A point of the part of r on the screen.
plat::Point RandomPointIn(const plat::Rect& area) {
  plat::Rect r = plat::IntersectRects(area, plat::Rect{0, 0, plat::ScreenWidth(), plat::ScreenHeight()});
  if (r.Empty()) return OnScreen(plat::Point{area.left, area.top});
  const int w = std::max(1, r.right - r.left), h = std::max(1, r.bottom - r.top);
  return plat::Point{r.left + Pick(w), r.top + Pick(h)};
}

const char* kLetters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string RandomText() {
  switch (Pick(9)) {
    case 0: return std::to_string(Pick(1000));
    case 1: return std::to_string(Pick(100000)) + "." + std::to_string(Pick(100));
    case 2: return "-" + std::to_string(Pick(5000));
    case 3: return "1e" + std::to_string(Pick(400));
    case 4: return std::string(1, kLetters[Pick(52)]);
    case 5: return "";
    case 6: return std::string(300 + Pick(200), kLetters[Pick(52)]);
    case 7: {
      std::string s;
      const int n = 1 + Pick(12);
      const char* set = "abcXYZ019 .,-+*()'\"%&=;";
      for (int i = 0; i < n; ++i) s += set[Pick(static_cast<int>(std::strlen(set)))];
      return s;
    }
    default: return "12a" + std::to_string(Pick(10));
  }
}

unsigned RandomKey() {
  static const unsigned keys[] = {plat::kVkLeft, plat::kVkRight,  plat::kVkUp,     plat::kVkDown,   plat::kVkHome,
                                  plat::kVkEnd,  plat::kVkPrior,  plat::kVkNext,   plat::kVkReturn, plat::kVkEscape,
                                  plat::kVkTab,  plat::kVkDelete, plat::kVkInsert, plat::kVkBack,   plat::kVkSpace};
  const int n = static_cast<int>(sizeof keys / sizeof keys[0]);
  switch (Pick(4)) {
    case 0: return 0x70 + static_cast<unsigned>(Pick(12));  // F1..F12
    case 1: return plat::kVkA + static_cast<unsigned>(Pick(26));
    case 2: return plat::kVk0 + static_cast<unsigned>(Pick(10));
    default: return keys[Pick(n)];
  }
}

// One action as a line of the list; Apply carries it out.
struct ACTION {
  std::string kind;  // key, text, click, rclick, dclick, drag, menu, control, settext, close, wait
  std::vector<long> n;
  std::string text;
  std::string Line() const {
    std::string s = kind;
    for (long v : n) s += " " + std::to_string(v);
    if (kind == "text" || kind == "settext") s += " " + Hex(text);
    return s;
  }
  static ACTION Parse(const std::string& line) {
    ACTION a;
    std::istringstream in(line);
    long step = 0;
    in >> step >> a.kind;
    std::vector<std::string> words;
    std::string w;
    while (in >> w) words.push_back(w);
    const bool hasText = a.kind == "text" || a.kind == "settext";
    for (size_t i = 0; i < words.size(); ++i) {
      if (hasText && i + 1 == words.size()) a.text = Unhex(words[i]);
      else a.n.push_back(std::stol(words[i]));
    }
    return a;
  }
};

// The front window of the moment named the way the list keeps it: "main"
// (0) or the front window (1).
plat::Hwnd Target(long which) {
  if (which == 0) return MainWindow ? MainWindow->hwnd : 0;
  FRONT f = Front();
  return f.found ? f.info.hwnd : 0;
}

// Does the action; whether it had something to land on.
bool Apply(const ACTION& a) {
  Record(a.Line());
  bool lands = true;
  auto N = [&](size_t i) { return i < a.n.size() ? a.n[i] : 0; };
  auto pt = [&](size_t i) { return plat::Point{static_cast<int>(N(i)), static_cast<int>(N(i + 1))}; };
  // Headless, time passes by the actions; the real window keeps real time.
  if (!gOpt.window) am::AdvanceClock(a.kind == "dclick" ? 100 : 700);
  if (a.kind == "key" || a.kind == "text") lands = KeysLand();
  else if (a.kind == "click" || a.kind == "rclick" || a.kind == "dclick" || a.kind == "drag") lands = PointLands(pt(0));
  if (a.kind == "key") {
    std::vector<unsigned> mods;
    if (N(1) & 1) mods.push_back(plat::kVkShift);
    if (N(1) & 2) mods.push_back(plat::kVkControl);
    if (N(1) & 4) mods.push_back(plat::kVkMenu);
    const unsigned vk = static_cast<unsigned>(N(0));
    switch (mods.size()) {
      case 0: am::PressKey(vk); break;
      case 1: am::PressKeyWith(vk, {mods[0]}); break;
      default: am::PressKeyWith(vk, {mods[0], mods[1]}); break;
    }
  } else if (a.kind == "text") {
    am::TypeText(a.text);
  } else if (a.kind == "click") {
    am::Click(pt(0));
  } else if (a.kind == "rclick") {
    am::Click(pt(0), 2);
  } else if (a.kind == "dclick") {
    am::DoubleClick(pt(0));
  } else if (a.kind == "drag") {
    am::Drag(pt(0), pt(2));
  } else if (a.kind == "menu") {
    lands = false;
    if (plat::Hwnd h = Target(N(0)); h && am::ChooseMenuItem(h, static_cast<int>(N(1)))) {
      gCommands.insert(static_cast<int>(N(1)));
      // A minimised window's bar is out of a person's reach.
      lands = !plat::IsIconic(plat::GetTopLevel(h));
    }
  } else if (a.kind == "control") {
    plat::Hwnd h = Target(1);
    lands = h && am::GetControl(h, static_cast<int>(N(0))).hwnd;
    if (h) am::ClickControl(h, static_cast<int>(N(0)));
  } else if (a.kind == "settext") {
    lands = false;
    // As a user does: the field takes the focus, its text is selected and
    // typed over.
    // Everything queued, nothing run from here: a control may answer its
    // focus by opening a dialog of its own.
    if (plat::Hwnd h = Target(1)) {
      const am::ControlInfo c = am::GetControl(h, static_cast<int>(N(0)));
      if (c.hwnd) {
        lands = true;
        am::Click(
            plat::ClientToScreen(h, plat::Point{(c.rect.left + c.rect.right) / 2, (c.rect.top + c.rect.bottom) / 2}));
        am::PressKey(plat::kVkEnd);
        am::PressKeyWith(plat::kVkHome, {plat::kVkShift});
        if (a.text.empty()) am::PressKey(plat::kVkDelete);
        else am::TypeText(a.text);
      }
    }
  } else if (a.kind == "close") {
    plat::Hwnd h = Target(1);
    lands = h != 0;
    if (h) plat::PostMessage(h, plat::kWmSysCommand, plat::kScClose, 0);
  } else if (a.kind == "host") {
    // The host window's entry in the machine's task bar.
    am::HostWindowMinimised(false);
  }
  return lands;
}

bool IsMain(const am::WindowInfo& w) { return MainWindow && w.hwnd == MainWindow->hwnd; }

// A random action for what is on the screen.
ACTION Choose() {
  ACTION a;
  // Now and then a person does something while the program is out of
  // sight, but mostly brings it back.
  if (HostMinimised() && Chance(85)) {
    a.kind = "host";
    return a;
  }
  // A menu is open: its loop takes every key and click (a click off it
  // closes it), so nothing can be chosen past it; a person picks from it.
  if (plat::MenuTracking()) {
    const std::vector<plat::OpenMenuInfo> menus = plat::OpenMenus();
    const int r = Pick(100);
    std::vector<plat::Rect> items;
    if (!menus.empty())
      for (size_t i = 0; i < menus.back().items.size(); ++i)
        // Exit ends the run; it comes at the end.
        if (!menus.back().menu || menus.back().menu->ItemId(static_cast<int>(i)) != kExitCommand)
          items.push_back(menus.back().items[i]);
    if (r < 45 && !items.empty()) {
      const plat::Rect& it = items[static_cast<size_t>(Pick(static_cast<int>(items.size())))];
      a.kind = "click";
      a.n = {(it.left + it.right) / 2, (it.top + it.bottom) / 2};
    } else if (r < 90) {
      static const unsigned keys[] = {plat::kVkUp,     plat::kVkDown,   plat::kVkLeft, plat::kVkRight,
                                      plat::kVkReturn, plat::kVkEscape, plat::kVkHome, plat::kVkEnd};
      a.kind = "key";
      a.n = {static_cast<long>(Chance(20) ? RandomKey() : keys[Pick(8)]), 0};
    } else {
      const plat::Point p = RandomPointIn(plat::Rect{0, 0, plat::ScreenWidth(), plat::ScreenHeight()});
      a.kind = "click";
      a.n = {p.x, p.y};
    }
    return a;
  }
  FRONT f = Front();
  // Nothing takes the keys (no window active, or the active one disabled):
  // a person clicks the caption of the window in front.
  if (f.found && !f.info.active && Chance(60)) {
    a.kind = "click";
    const plat::Point caption = OnScreen(
        plat::Point{f.info.rect.left + std::min(40, std::max(1, f.info.rect.Width() / 3)), f.info.rect.top + 8});
    a.n = {caption.x, caption.y};
    return a;
  }
  const plat::Rect main = MainWindow ? plat::GetWindowRect(MainWindow->hwnd) : plat::Rect{0, 0, 1024, 768};
  if (!f.found) {
    plat::Point bar;
    if (IconBarPoint(&bar)) {
      a.kind = "click";
      a.n = {bar.x, bar.y};
    } else {
      a.kind = "key";
      a.n = {plat::kVkEscape, 0};
    }
    return a;
  }
  const am::WindowInfo& w = f.info;
  const int r = Pick(100);
  if (w.dialog) {
    const auto controls = am::ListControls(w.hwnd);
    std::vector<const am::ControlInfo*> live, edits;
    for (const auto& c : controls) {
      if (!c.visible || !c.enabled || c.id <= 0) continue;
      if (c.kind == plat::ControlKind::Static) continue;
      live.push_back(&c);
      if (c.kind == plat::ControlKind::Edit) edits.push_back(&c);
    }
    if (r < 35 && !live.empty()) {
      a.kind = "control";
      a.n = {live[Pick(static_cast<int>(live.size()))]->id};
    } else if (r < 60 && !edits.empty()) {
      a.kind = "settext";
      a.n = {edits[Pick(static_cast<int>(edits.size()))]->id};
      a.text = RandomText();
    } else if (r < 70) {
      a.kind = "key";
      a.n = {plat::kVkReturn, 0};
    } else if (r < 78) {
      a.kind = "key";
      a.n = {plat::kVkEscape, 0};
    } else if (r < 82) {
      a.kind = "close";
    } else if (r < 90) {
      a.kind = "key";
      a.n = {static_cast<long>(RandomKey()), Chance(20) ? 1 + Pick(2) : 0};
    } else {
      const plat::Point p = RandomPointIn(w.rect);
      a.kind = Chance(80) ? "click" : "dclick";
      a.n = {p.x, p.y};
    }
    return a;
  }
  if (r < 28) {
    // A command of the front window's bar, or of the main window's.
    const bool front = !IsMain(w) && !am::MenuCommands(w.hwnd).empty() && Chance(70);
    std::vector<int> ids = am::MenuCommands(front ? w.hwnd : (MainWindow ? MainWindow->hwnd : 0));
    // Exit ends the run; it comes at the end (or from a key or a click).
    std::erase(ids, kExitCommand);
    if (!ids.empty()) {
      a.kind = "menu";
      a.n = {front ? 1 : 0, ids[Pick(static_cast<int>(ids.size()))]};
      return a;
    }
  }
  if (r < 55) {
    a.kind = "key";
    unsigned vk = RandomKey();
    long mods = 0;
    const int m = Pick(10);
    if (m == 0) mods = 1;
    else if (m == 1) mods = 2;
    else if (m == 2 && vk >= plat::kVkA && vk <= plat::kVkA + 25) mods = 4;
    else if (m == 3 && vk >= 0x70 && vk <= 0x7B) mods = 3;
    // Alt+F4 ends the program like its close box; kept to the clicks.
    a.n = {static_cast<long>(vk), mods};
    return a;
  }
  if (r < 65) {
    a.kind = "text";
    a.text = RandomText();
    if (a.text.size() > 40) a.text.resize(40);
    return a;
  }
  // Clicks: the front window, its child windows, or the main window's edges
  // (its strip at the foot, its tabs and bar at the top).
  plat::Rect area = w.rect;
  const int where = Pick(10);
  if (where < 3) {
    const auto kids = am::ListChildren(w.hwnd);
    std::vector<plat::Rect> shown;
    for (const auto& k : kids)
      if (k.visible) shown.push_back(k.rect);
    if (!shown.empty()) area = shown[Pick(static_cast<int>(shown.size()))];
  } else if (where == 3) {
    area = plat::Rect{main.left, main.bottom - 60, main.right, main.bottom};
  } else if (where == 4) {
    area = plat::Rect{main.left, main.top, main.right, main.top + 90};
  } else if (where == 5) {
    // The frame and scroll bars: a band inside each edge.
    const int side = Pick(4);
    if (side == 0) area.left = area.right - 22;
    else if (side == 1) area.top = area.bottom - 22;
    else if (side == 2) area.bottom = area.top + 45;
    else area.right = area.left + 8;
  }
  const plat::Point p = RandomPointIn(area);
  const int k = Pick(10);
  if (k < 6) a.kind = "click";
  else if (k < 7) a.kind = "dclick";
  else if (k < 8) a.kind = "rclick";
  else a.kind = "drag";
  a.n = {p.x, p.y};
  if (a.kind == "drag") {
    const plat::Point q = RandomPointIn(Chance(50) ? area : w.rect);
    a.n.push_back(q.x);
    a.n.push_back(q.y);
  }
  return a;
}

// ---- the run --------------------------------------------------------------------

std::vector<ACTION> gList;
size_t gListAt = 0;
int64_t gStartMs = 0;
int gEnding = 0;  // steps spent ending the run
bool gExitChosen = false;

long gEndFrom = 0;  // the last step before the ending

// The live push buttons of a box in the order a person tries them: while
// unwinding the ones that leave, once Exit is chosen the ones that answer
// the exit's questions (a Cancel there would call the exit off).
std::vector<int> ButtonsToTry(plat::Hwnd box) {
  static const char* const kUnwind[] = {"cancel", "close", "no", "ok", "accept", "done", "yes"};
  static const char* const kAnswer[] = {"yes", "ok", "accept", "no", "done", "close", "cancel"};
  std::vector<std::pair<int, int>> ranked;  // rank, id
  for (const auto& c : am::ListControls(box)) {
    if (!c.visible || !c.enabled || c.id <= 0 || c.kind != plat::ControlKind::PushButton) continue;
    std::string label;
    for (char ch : c.text)
      if (ch != '&') label += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    int rank = 7;
    for (int i = 0; i < 7; ++i)
      if (label == (gExitChosen ? kAnswer : kUnwind)[i]) rank = i;
    ranked.push_back({rank, c.id});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  std::vector<int> ids;
  for (const auto& r : ranked) ids.push_back(r.second);
  return ids;
}

// The first window shown behind the main one that takes input, if any.
const am::WindowInfo* WindowBehindMain() {
  static std::vector<am::WindowInfo> all;
  all = am::ListWindows();
  for (const auto& w : all)
    if (w.visible && !w.iconic && w.enabled && !IsMain(w)) return &w;
  return nullptr;
}

// Unwinds what is open as a person would and then chooses Exit: the host
// window brought back, minimised windows restored from their bars, each box
// given Esc, its close box and Enter and then each of its buttons in turn,
// other windows closed.
bool EndingStep() {
  if (!gEnding) gEndFrom = gStep - 1;
  ++gEnding;
  if (gEnding > 400)
    Fault("the program does not end: Exit is never reached (the ending began after step " + std::to_string(gEndFrom) +
          ")");
  // Each box's turns go on where they were when it comes back to the front
  // (a button of it may open a box that Esc closes again).
  static std::map<plat::Hwnd, int> turns;
  FRONT f = Front();
  ACTION a;
  plat::Point bar;
  const bool mainFront = f.found && IsMain(f.info) && ModalDepth == 0;
  if (HostMinimised()) {
    a.kind = "host";
  } else if (plat::MenuTracking()) {
    a.kind = "key";
    a.n = {plat::kVkEscape, 0};
  } else if (mainFront && !gExitChosen) {
    a.kind = "menu";
    a.n = {0, kExitCommand};
    gExitChosen = true;
  } else if (!f.found) {
    if (IconBarPoint(&bar)) {
      a.kind = "click";
      a.n = {bar.x, bar.y};
    } else {
      a.kind = "key";
      a.n = {plat::kVkEscape, 0};
    }
  } else if (!f.info.active && gEnding % 2) {
    // The keys go to no window: its caption first.
    a.kind = "click";
    const plat::Point caption = OnScreen(
        plat::Point{f.info.rect.left + std::min(40, std::max(1, f.info.rect.Width() / 3)), f.info.rect.top + 8});
    a.n = {caption.x, caption.y};
  } else if (f.info.dialog) {
    const std::vector<int> buttons = ButtonsToTry(f.info.hwnd);
    const int turn = turns[f.info.hwnd]++ % static_cast<int>(3 + buttons.size());
    // Esc, the close box and Enter, then the buttons; once Exit is chosen
    // Enter comes first, for the boxes that ask at the exit.
    const int esc = gExitChosen ? 1 : 0, close = gExitChosen ? 2 : 1, enter = gExitChosen ? 0 : 2;
    if (turn == esc) {
      a.kind = "key";
      a.n = {plat::kVkEscape, 0};
    } else if (turn == close) {
      a.kind = "close";
    } else if (turn == enter) {
      a.kind = "key";
      a.n = {plat::kVkReturn, 0};
    } else {
      a.kind = "control";
      a.n = {buttons[static_cast<size_t>(turn - 3)]};
    }
  } else if (!IsMain(f.info)) {
    a.kind = gEnding % 2 ? "close" : "key";
    if (a.kind == "key") a.n = {plat::kVkEscape, 0};
  } else if (const am::WindowInfo* behind = ModalDepth > 0 ? WindowBehindMain() : nullptr) {
    // The main window stays enabled while a picker's loop runs: a person
    // clicks the picker behind it to end that first.
    a.kind = "click";
    const plat::Point caption = OnScreen(
        plat::Point{behind->rect.left + std::min(40, std::max(1, behind->rect.Width() / 3)), behind->rect.top + 8});
    a.n = {caption.x, caption.y};
  } else {
    a.kind = "key";
    a.n = {plat::kVkEscape, 0};
    if (gEnding % 20 == 0) gExitChosen = false;
  }
  return Apply(a);
}

constexpr long kNowhereLimit = 300;
constexpr long kFrozenLimit = 3000;
long gFrozen = 0;         // actions in a row after which the screen was the same
long gLongestFrozen = 0;  // the longest such stretch of the run

long gNowhere = 0;         // actions in a row that reached no window
long gLongestNowhere = 0;  // the longest such stretch of the run
bool gInHook = false;
void WriteStats();

bool Step() {
  if (gInHook) Fault("the driver's own action ran a loop of the program (a driver fault)");
  gInHook = true;
  CheckState();
  NoteWindows();
  {
    // Nothing on the screen changes whatever is done: the input goes where
    // nothing answers it (or the driver no longer does what a person would).
    static uint64_t last = 0;
    const uint64_t now = ScreenPrint();
    gFrozen = now == last ? gFrozen + 1 : 0;
    last = now;
    gLongestFrozen = std::max(gLongestFrozen, gFrozen);
    if (gFrozen >= kFrozenLimit)
      Fault("for " + std::to_string(gFrozen) + " actions in a row the screen stayed the same");
  }
  gBeat = gStep;
  gBeatAt = NowMs();
  if (gStep % 100 == 0) WriteStats();
  if (gOpt.trace) {
    std::string line;
    for (const auto& w : am::ListWindows())
      if (w.visible)
        line += " [" + w.title + " " + w.className + " " + std::to_string(w.rect.left) + "," +
                std::to_string(w.rect.top) + " " + std::to_string(w.rect.Width()) + "x" +
                std::to_string(w.rect.Height()) + (w.iconic ? " minimised" : "") + (w.active ? " active" : "") +
                (w.enabled ? "" : " disabled") + "]";
    std::fprintf(stderr, "screen %ld depth %d%s%s\n", gStep, ModalDepth, plat::MenuTracking() ? " menu" : "",
                 line.c_str());
  }
  const bool listDone = !gOpt.actions.empty() && gListAt >= gList.size();
  const bool timeUp = gOpt.endAt >= 0
                          ? gStep >= gOpt.endAt
                          : gOpt.actions.empty() && gOpt.stopAt < 0 && NowMs() - gStartMs > gOpt.seconds * 1000;
  const bool stepsDone = gOpt.stopAt >= 0 && gStep >= gOpt.stopAt;
  ++gStep;
  if (stepsDone) {
    // A replay ends where the fault was said to be: nothing more to do.
    std::fprintf(stderr, "replay: reached step %ld\n", gStep - 1);
    ListScreen();
    // The loops the program is in at this point.
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
    std::fflush(stderr);
    _exit(0);
  }
  // A box that stays in front through hundreds of answers (Esc, Enter, its
  // close box and each of its controls among them) holds the user there.
  {
    static plat::Hwnd sameBox = 0;
    static long since = 0;
    FRONT f = Front();
    const plat::Hwnd box = f.found && f.info.dialog ? f.info.hwnd : 0;
    if (box != sameBox) {
      sameBox = box;
      since = gStep;
    } else if (box && gStep - since > 600) {
      Fault("the box '" + f.info.title + "' stays whatever is answered");
    }
  }
  bool lands;
  if (listDone || timeUp || gEnding) {
    lands = EndingStep();
  } else if (!gOpt.actions.empty()) {
    lands = Apply(gList[gListAt++]);
  } else {
    // The choice depends only on the seed, the step and the screen.
    gRng.seed(gOpt.seed * 1000003ULL + static_cast<uint64_t>(gStep));
    lands = Apply(Choose());
  }
  // Keys, clicks and commands that reach no window, one after another: the
  // program is out of a person's reach (or the driver does not see how a
  // person would reach it), and actions cost nothing.
  gNowhere = lands ? 0 : gNowhere + 1;
  gLongestNowhere = std::max(gLongestNowhere, gNowhere);
  if (gNowhere >= kNowhereLimit)
    Fault("for " + std::to_string(gNowhere) + " actions in a row no key, click or command reached a window");
  gInHook = false;
  return true;
}

// A crash names its step and where it happened (a sanitizer build reports
// for itself, and then this goes unused).
[[maybe_unused]] void OnCrash(int sig) {
  char line[160];
  const int n = std::snprintf(line, sizeof line, "FAULT seed %llu step %ld: died by signal %d\n",
                              static_cast<unsigned long long>(gOpt.seed), gStep, sig);
  if (n > 0) (void)!write(2, line, static_cast<size_t>(n));
  void* frames[64];
  const int depth = backtrace(frames, 64);
  backtrace_symbols_fd(frames, depth, 2);
  signal(sig, SIG_DFL);
  raise(sig);
}

void CatchCrashes() {
#if !defined(__SANITIZE_ADDRESS__)
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) signal(sig, OnCrash);
#endif
}

pthread_t gMainThread;

// The program's own thread shows where it is stuck, and the run ends.
void OnStuck(int) {
  void* frames[64];
  backtrace_symbols_fd(frames, backtrace(frames, 64), 2);
  _exit(1);
}

void Watchdog() {
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    const int64_t at = gBeatAt.load();
    if (at && NowMs() - at > static_cast<int64_t>(gOpt.bound * 1000)) {
      char line[160];
      const int n =
          std::snprintf(line, sizeof line, "FAULT seed %llu step %ld: the action did not return within %.0f s\n",
                        static_cast<unsigned long long>(gOpt.seed), gBeat.load() + 1, gOpt.bound);
      if (n > 0) (void)!write(2, line, static_cast<size_t>(n));
      pthread_kill(gMainThread, SIGUSR2);
      std::this_thread::sleep_for(std::chrono::seconds(3));
      _exit(1);
    }
  }
}

// Work that would leave the machine stays here: module starts and help
// viewers are recorded and not run.
void StandIns() {
  plat::SetProcessStarter([](const std::string&, const std::vector<std::string>&, std::string*) { return 1; });
  plat::SetHelpOpenerEnabled(false);
}

// Rewritten now and then, so a run that dies still leaves its figures.
void WriteStats() {
  if (gOpt.stats.empty()) return;
  std::ofstream out(gOpt.stats + "." + std::to_string(gOpt.firstStep), std::ios::trunc);
  out << "actions " << gActions << "\n";
  for (int id : gCommands) out << "command " << id << "\n";
  for (const auto& w : gWindowsSeen) out << "seen " << w << "\n";
  out << "last-step " << gStep << "\n";
  out << "nowhere-longest " << gLongestNowhere << "\n";
  out << "frozen-longest " << gLongestFrozen << "\n";
}

int Run() {
  if (!gOpt.log.empty()) gLog = std::fopen(gOpt.log.c_str(), "a");
  if (!gOpt.actions.empty()) {
    std::ifstream in(gOpt.actions);
    std::string line;
    while (std::getline(in, line))
      if (!line.empty() && line[0] != '#') gList.push_back(ACTION::Parse(line));
  }
  gStep = gOpt.firstStep - 1;
  gListAt = static_cast<size_t>(std::max(0L, gOpt.skip));
  if (!plat::StartPlatform(gOpt.window ? plat::BackendKind::kSdl : plat::BackendKind::kHeadless, 1024, 768,
                           "Brondel")) {
    std::fprintf(stderr, "soak: cannot start the platform\n");
    return 2;
  }
  // Headless, time passes by the actions only, so a run replays exactly.
  if (!gOpt.window) am::UseManualClock();
  StandIns();
  gStartMs = NowMs();
  gMainThread = pthread_self();
  signal(SIGUSR2, OnStuck);
  std::thread(Watchdog).detach();
  CatchCrashes();
  am::SetIdleHook(Step);
  StartModule();
  RunMainLoop();
  am::SetIdleHook(nullptr);
  CheckState();
  EndModule();
  plat::ReleaseSingleCopy();
  plat::StopPlatform();
  WriteStats();
  if (gLog) std::fclose(gLog);
  gBeatAt = 0;
  // Ended by Exit at the end, or by something the run did before then.
  return gEnding ? 0 : 3;
}

// ---- the check after the run ------------------------------------------------------

// Whether the first line reads as a data file's header: six whole numbers
// separated by commas.
bool LooksLikeDataFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::string line;
  if (!std::getline(in, line)) return false;
  int commas = 0;
  size_t i = 0;
  for (; i < line.size() && commas < 6; ++i) {
    const char c = line[i];
    if (c == ',') ++commas;
    else if (!(c == '-' || (c >= '0' && c <= '9'))) return false;
  }
  return commas == 6 && line.size() > 20;
}

int Check() {
  int faults = 0;
  // Every data file of every project folder passes the engine's check as
  // the run left it, with nothing to repair (before the start-up, which
  // might repair what it opens).
  int files = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator("data", ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const std::string path = it->path().string();
    if (path.find("BackUp") != std::string::npos || path.find("Clipfiles") != std::string::npos) continue;
    // The copy the engine keeps before its first repair: a file was found
    // damaged during the run.
    if (path.size() > 8 && path.compare(path.size() - 8, 8, ".damaged") == 0) {
      std::fprintf(stderr, "FAULT check: a data file was repaired during the run (%s)\n", path.c_str());
      ++faults;
      continue;
    }
    if (!LooksLikeDataFile(it->path())) continue;
    ++files;
    WS sheet;
    std::snprintf(sheet.DataFileName, sizeof sheet.DataFileName, "%s", path.c_str());
    CHAINCHECK check(&sheet, path);
    const int loaded = check.LoadLinks();
    if (loaded) check.Report();
    if (!loaded || check.Errors || check.Unreadable) {
      std::fprintf(stderr, "FAULT check: %s fails the data-file check (%d findings)\n", path.c_str(), check.Errors);
      ++faults;
    }
  }

  if (!plat::StartPlatform(plat::BackendKind::kHeadless, 1024, 768, "Brondel")) return 2;
  am::UseManualClock();
  StandIns();
  // The start-up on the folder the run left: every box it shows is noted
  // and answered.
  std::vector<std::string> boxes;
  int answers = 0;
  am::SetIdleHook([&] {
    if (++answers > 200) {
      std::fprintf(stderr, "FAULT check: the start-up keeps asking\n");
      std::exit(1);
    }
    FRONT f = Front();
    if (f.found && f.info.dialog) {
      std::string text;
      for (const auto& c : am::ListControls(f.info.hwnd)) text += c.text + "|";
      boxes.push_back(f.info.templateName + ": " + text);
      am::PressKey(plat::kVkReturn);
    } else if (MainWindow && !gExitChosen) {
      gExitChosen = true;
      am::ChooseMenuItem(MainWindow->hwnd, kExitCommand);
    } else {
      am::PressKey(plat::kVkReturn);
    }
    return true;
  });
  StartModule();
  RunMainLoop();
  am::SetIdleHook(nullptr);
  EndModule();
  plat::ReleaseSingleCopy();
  plat::StopPlatform();
  for (const auto& b : boxes) {
    std::fprintf(stderr, "check: start-up box %s\n", b.c_str());
    if (b.find("amaged") != std::string::npos || b.find("repair") != std::string::npos) ++faults;
  }
  // The settings files read back.
  {
    PRINTERDEFAULTS p;
    VIDEODEFAULTS v;
    SYSFILE f("Windows.def", &p, &v, 0);
    if (!f.Read()) {
      std::fprintf(stderr, "FAULT check: Windows.def does not read back\n");
      ++faults;
    }
    PREFERENCES prefs("Tolvane");
    if (!prefs.Load()) {
      std::fprintf(stderr, "FAULT check: Tolvane.Preferences does not read back\n");
      ++faults;
    }
  }
  std::fprintf(stderr, "check: %d data files checked, %d faults\n", files, faults);
  return faults ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--folder") gOpt.folder = next();
    else if (a == "--seed") gOpt.seed = std::strtoull(next().c_str(), nullptr, 10);
    else if (a == "--first-step") gOpt.firstStep = std::atol(next().c_str());
    else if (a == "--stop-at") gOpt.stopAt = std::atol(next().c_str());
    else if (a == "--end-at") gOpt.endAt = std::atol(next().c_str());
    else if (a == "--seconds") gOpt.seconds = std::atof(next().c_str());
    else if (a == "--bound") gOpt.bound = std::atof(next().c_str());
    else if (a == "--log") gOpt.log = next();
    else if (a == "--actions") gOpt.actions = next();
    else if (a == "--skip") gOpt.skip = std::atol(next().c_str());
    else if (a == "--stats") gOpt.stats = next();
    else if (a == "--window") gOpt.window = true;
    else if (a == "--check") gOpt.check = true;
    else if (a == "--trace") gOpt.trace = true;
    else {
      std::fprintf(stderr, "soak_driver: unknown argument %s\n", a.c_str());
      return 2;
    }
  }
  if (gOpt.folder.empty() || chdir(gOpt.folder.c_str()) != 0) {
    std::fprintf(stderr, "soak_driver: no program folder (--folder)\n");
    return 2;
  }
  char here[4096];
  if (getcwd(here, sizeof here)) setenv("BRONDEL_SINGLE_COPY_DIR", here, 1);
  return gOpt.check ? Check() : Run();
}
