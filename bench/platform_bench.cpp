// Platform benchmarks: a full repaint of a 1280 x 800 desktop of text (a
// worksheet's worth of cells), with and without composing the desktop,
// and retained-surface scrolling by one row. A repaint should stay well
// under one 60 Hz frame (16 ms); a Release build measured about 3.5 ms for
// the repaint (600 text runs, some 9,000 glyphs) and 3.8 ms with composing.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/automation.h"
#include "platform/backend.h"
#include "platform/dc.h"
#include "platform/message.h"
#include "platform/window.h"

namespace {

using namespace plat;

constexpr int kLine = 16;

void PaintSheet(Dc& dc, int width, int height, int first) {
  dc.SelectFont(DefaultScreenFont());
  dc.SetBkMode(kTransparent);
  dc.SetTextColor(Rgb(0, 0, 0));
  dc.SetTextAlign(kTaUpdateCp);
  char cell[32];
  for (int y = 0, row = first; y < height; y += kLine, ++row) {
    dc.FillRect({0, y, width, y + kLine}, row % 2 ? Rgb(255, 255, 255) : Rgb(240, 244, 250));
    dc.MoveTo(2, y + 1);
    for (int col = 0; col < 12; ++col) {
      std::snprintf(cell, sizeof cell, "%c%d  %9.2f ", 'A' + col, row, row * 12.5 + col);
      dc.TextOut(0, 0, cell);
    }
  }
}

struct Desktop {
  Desktop() {
    StartPlatform(BackendKind::kHeadless, 1280, 800);
    CreateParams p;
    p.className = "Bench";
    p.title = "Bench";
    p.style = kWsPopup | kWsVisible;
    p.rect = {0, 0, 1280, 800};
    win = CreateWindow(p);
  }
  ~Desktop() { StopPlatform(); }
  Hwnd win = 0;
};

void BM_FullRepaintOfTextDesktop(benchmark::State& state) {
  Desktop d;
  Dc* dc = GetDc(d.win);
  int n = 0;
  for (auto _ : state) {
    PaintSheet(*dc, 1280, 800, n++ % 7);
    dc->Flush();
  }
}
BENCHMARK(BM_FullRepaintOfTextDesktop)->Unit(benchmark::kMillisecond);

void BM_FullRepaintAndCompose(benchmark::State& state) {
  Desktop d;
  Dc* dc = GetDc(d.win);
  int n = 0;
  for (auto _ : state) {
    PaintSheet(*dc, 1280, 800, n++ % 7);
    int w, h, stride;
    benchmark::DoNotOptimize(DesktopPixels(&w, &h, &stride));
  }
}
BENCHMARK(BM_FullRepaintAndCompose)->Unit(benchmark::kMillisecond);

void BM_ScrollOneRow(benchmark::State& state) {
  Desktop d;
  Dc* dc = GetDc(d.win);
  PaintSheet(*dc, 1280, 800, 0);
  int first = 0;
  for (auto _ : state) {
    ScrollWindow(d.win, 0, -kLine, nullptr, nullptr);
    ++first;
    PaintStruct ps;
    Dc* pdc = BeginPaint(d.win, &ps);
    PaintSheet(*pdc, 1280, 800, first);  // clipped to the uncovered row
    EndPaint(d.win, &ps);
  }
}
BENCHMARK(BM_ScrollOneRow)->Unit(benchmark::kMillisecond);

}  // namespace
