// Typing into a worksheet window: one character typed into a cell in the
// middle of the sheet and taken out again with Backspace, on sheets of 100
// and 20,000 rows. The cost of a keystroke must not grow with the sheet.
// Timed by Google Benchmark; under callgrind (bench/callgrind_typing.sh)
// only a fixed block of keystrokes is counted, so the two sizes compare by
// instructions (the script wants them within 10%).
#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench_sheet.h"
#include "base/recfile.h"
#include "platform/backend.h"
#include "platform/message.h"
#include "ui/mainwindow.h"
#include "ui/menu.h"
#include "ui/wait.h"
#include "ui/window_table.h"
#include "worksheet/ws.h"
#include "worksheet/ws_services.h"
#include "wswindow/wswdw.h"

namespace {

std::string Folder() {
  static std::string folder = bench::ScratchFolder("wswtyping");
  return folder;
}

class TYPINGSERVICES : public RECORDINGSERVICES {
 public:
  WSWINDOW* CreateSheetWindow(WS& sheet, int pick, const char* title, const char* menu) override {
    return pick ? nullptr : CreateWorksheetWindow(sheet, title, menu);
  }
  void DestroySheetWindow(WSWINDOW* window) override { DestroyWorksheetWindow(window); }
};

void StartDesktop() {
  static bool started = false;
  if (started) return;
  started = true;
  plat::StartPlatform(plat::BackendKind::kHeadless, 1024, 768);
  ResetWindowTable();
  static BASESYSTEM system;
  static TYPINGSERVICES services;
  SetWsServices(&services);
  static MENU menu;
  menu.Load("MainMenu");
  TheMainMenu = &menu;
  static MAINWINDOW main(1);
}

struct TYPINGSHEET {
  std::unique_ptr<WS> sheet;
  WSWDW* window = nullptr;
};

TYPINGSHEET& Sheet(int rows) {
  static std::map<int, TYPINGSHEET> sheets;
  auto it = sheets.find(rows);
  if (it != sheets.end()) return it->second;
  StartDesktop();
  TYPINGSHEET& t = sheets[rows];
  const std::string parms = Folder() + "typing.PARMS";
  if (!std::filesystem::exists(parms)) bench::WriteFourColumnParms(parms);
  t.sheet = std::make_unique<WS>();
  WS& s = *t.sheet;
  const std::string name = Folder() + "rows" + std::to_string(rows);
  s.Define(nullptr, 1, name.c_str(), parms.c_str(), "Typing");
  s.Init();
  s.FindStandardColumns();
  s.Open(RF_UPDATE);
  for (int r = 1; r <= rows; ++r) {
    if (r > 1) {
      s.ClearRecordBuffer();
      s.AddRecord();
    }
    char code[16], description[40], qty[16];
    std::snprintf(code, sizeof code, "C%05d", r);
    std::snprintf(description, sizeof description, "Line %05d", r);  // the same length in both sheets
    std::snprintf(qty, sizeof qty, "%d", r % 97);
    s.SetCell(r, 1, code);
    s.SetCell(r, 2, description);
    s.SetCell(r, 3, qty);
    s.SetCell(r, 4, qty);
  }
  s.WriteHeader();
  s.GotoRow(1);
  s.Rect[0] = 10;
  s.Rect[1] = 10;
  s.Rect[2] = 710;
  s.Rect[3] = 510;
  s.OpenWindow(&s.Def, 0, 1);
  t.window = dynamic_cast<WSWDW*>(s.Window);
  t.window->Paint();
  // The description cell of the middle row, caret at its end.
  t.window->GoToCell(rows / 2, 2);
  t.window->Caret = static_cast<int>(std::strlen(s.CellPtr(2))) + 1;
  return t;
}

void TypeAndTakeBack(WSWDW& w) {
  plat::Msg none;
  w.OnChar(none, 'x');
  w.OnChar(none, 0x08);  // Backspace
}

void BM_TypeCharacter(benchmark::State& state) {
  TYPINGSHEET& t = Sheet(static_cast<int>(state.range(0)));
  WSWDW& w = *t.window;
  TypeAndTakeBack(w);  // the first keys open the undo step and warm the caches
  if (RUNNING_ON_VALGRIND) {
    CALLGRIND_START_INSTRUMENTATION;
    for (int i = 0; i < 100; ++i) TypeAndTakeBack(w);
    CALLGRIND_STOP_INSTRUMENTATION;
  }
  for (auto _ : state) TypeAndTakeBack(w);
  state.counters["keys"] =
      benchmark::Counter(2.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_TypeCharacter)->Arg(100)->Arg(20000);

}  // namespace
