// Worksheet window benchmarks on the headless desktop: a cursor keystroke
// (a line move with its one-line scroll) on sheets of 100 and 20,000 rows,
// measured against a full repaint of the same window in the same run (the
// counter "of_repaint" is the keystroke's share of a repaint), the full
// repaint itself, and paging down through the whole sheet, which should
// grow linearly with the rows.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
  static std::string folder = bench::ScratchFolder("wswbench");
  return folder;
}

class BENCHSERVICES : public RECORDINGSERVICES {
 public:
  WSWINDOW* CreateSheetWindow(WS& sheet, int pick, const char* title, const char* menu) override {
    return pick ? nullptr : CreateWorksheetWindow(sheet, title, menu);
  }
  void DestroySheetWindow(WSWINDOW* window) override { DestroyWorksheetWindow(window); }
};

struct BENCHWINDOW {
  std::unique_ptr<WS> sheet;
  WSWDW* window = nullptr;
};

void StartDesktop() {
  static bool started = false;
  if (started) return;
  started = true;
  plat::StartPlatform(plat::BackendKind::kHeadless, 1024, 768);
  ResetWindowTable();
  static BASESYSTEM system;
  static BENCHSERVICES services;
  SetWsServices(&services);
  // The main window's strip takes the row and edit mode on every key.
  static MENU menu;
  menu.Load("MainMenu");
  TheMainMenu = &menu;
  static MAINWINDOW main(1);
}

// A sheet of `rows` rows in a window 700 x 500 pixels; made once per size.
BENCHWINDOW& Window(int rows) {
  static std::map<int, BENCHWINDOW> windows;
  auto it = windows.find(rows);
  if (it != windows.end()) return it->second;
  StartDesktop();
  BENCHWINDOW& b = windows[rows];
  const std::string parms = Folder() + "bench.PARMS";
  if (!std::filesystem::exists(parms)) bench::WriteFourColumnParms(parms);
  b.sheet = std::make_unique<WS>();
  WS& s = *b.sheet;
  std::string name = Folder() + "rows" + std::to_string(rows);
  s.Define(nullptr, 1, name.c_str(), parms.c_str(), "Bench");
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
    std::snprintf(description, sizeof description, "Description of line %d", r);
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
  b.window = dynamic_cast<WSWDW*>(s.Window);
  b.window->Paint();
  return b;
}

double SecondsPerRepaint(WSWDW& w) {
  const int n = 20;
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) w.Paint();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
}

// One keystroke: Down on the last shown line (the grid scrolls one line and
// the new line is drawn), then Up (the cursor moves within the view); the
// pair is two keystrokes. The sheet's middle keeps Down from appending.
void BM_CursorKeystroke(benchmark::State& state) {
  BENCHWINDOW& b = Window(static_cast<int>(state.range(0)));
  WSWDW& w = *b.window;
  WS& s = *b.sheet;
  w.ScrollToRow(s.Rows / 2);
  w.GoToRow(s.LastShownRow);
  const double repaint = SecondsPerRepaint(w);
  plat::Msg none;
  auto t0 = std::chrono::steady_clock::now();
  for (auto _ : state) {
    w.OnChar(none, 0xb7);  // Down
    w.OnChar(none, 0xb6);  // Up
  }
  double perKey = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() /
                  (2.0 * static_cast<double>(state.iterations()));
  state.counters["of_repaint"] = perKey / repaint;
  state.counters["keys"] = benchmark::Counter(2.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CursorKeystroke)->Arg(100)->Arg(20000);

void BM_FullRepaint(benchmark::State& state) {
  BENCHWINDOW& b = Window(static_cast<int>(state.range(0)));
  b.window->ScrollToRow(b.sheet->Rows / 2);
  for (auto _ : state) b.window->Paint();
}
BENCHMARK(BM_FullRepaint)->Arg(100)->Arg(20000);

// Paging from the top to the end of the sheet; the time per row should stay
// the same from 2,000 to 20,000 rows.
void BM_PageDownThroughSheet(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  BENCHWINDOW& b = Window(rows);
  WSWDW& w = *b.window;
  WS& s = *b.sheet;
  plat::Msg none;
  for (auto _ : state) {
    w.ScrollToRow(1);
    while (s.LastShownRow < s.Rows) w.OnChar(none, 0xbf);  // PgDn
  }
  state.SetComplexityN(rows);
  state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PageDownThroughSheet)->Arg(2000)->Arg(20000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
