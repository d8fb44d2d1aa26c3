// Shared set-up of the print engine tests: a recording printer chosen in the
// print dialog, recording services, a small project and a column report run;
// and, for any report's tests, a printer that keeps where each text and rule
// went and the check that no text of a page was cut short, drawn over
// another or struck through by a rule.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "print/page.h"
#include "print/print_numbers.h"
#include "print/printer.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"
#include "print/print_services.h"
#include "print/recording_device.h"

class TESTPROJECT : public PRINTPROJECT {
 public:
  std::string JobCode() const override { return jobCode; }
  std::string Folder() const override { return folder; }
  std::string Title() const override { return "Riverside Clinic"; }
  std::string SubTitle() const override { return "Phase 2"; }
  std::string Location() const override { return "Leeds"; }
  std::string BidCurrency() const override { return "GBP"; }
  std::string Estimator() const override { return "A. Surveyor"; }
  std::string SectionName(int s) const override { return "Section " + std::to_string(s); }
  int PreviewChoice() const override { return preview; }
  int GenerateCsvFile() const override { return csv; }
  std::string CsvFileName() const override { return csvName; }

  std::string jobCode = "J123";
  std::string folder = "/tmp/";
  int preview = 0;
  int csv = 0;
  std::string csvName;
};

class PrintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetPrintServices(&services);
    *defaults = PRINTERDEFAULTS();
    SetPrinterDefaults(defaults.get());
    ResetPrinterSetup();
  }
  void TearDown() override {
    ResetPrinterSetup();
    SetPrintServices(nullptr);
    SetPrinterDefaults(nullptr);
  }
  // Hands the next print dialog a recording printer; returns it.
  RECORDINGDEVICE* GivePrinter(int horz = 4800, int vert = 6600, int ppi = 600, int colours = 2) {
    auto d = std::make_unique<RECORDINGDEVICE>(horz, vert, ppi, colours);
    RECORDINGDEVICE* raw = d.get();
    services.nextDevice = std::move(d);
    return raw;
  }

  PRINTSERVICES services;
  std::unique_ptr<PRINTERDEFAULTS> defaults = std::make_unique<PRINTERDEFAULTS>();
};

// A column report of rows list rows with columns Code, Amount; returns the
// page count the job reached.
struct ReportRun {
  int pages = 0;
  int layoutOk = 0;
};

inline ReportRun RunReport(PRINTJOB& job, int rows, const char* code = "Item") {
  ReportRun r;
  if (!job.StartDoc(0)) return r;
  PAGE* page = job.StartPage(nullptr);
  PAGEPART* heads[2];
  PAGEPART* lists[2];
  r.layoutOk = page->LayoutColumnReport("Listing", 0, 0, heads, lists, 1, 2, "Code,Amount", "20,20", 0);
  if (r.layoutOk) {
    lists[1]->InitCells(1, lists[1]->CellCount(), *job.font, kBlack, 1, kJustifyRight);
    for (int i = 0; i < rows; ++i) {
      if (page->currentListRow == page->listRowsPerPage) {
        if (!job.PageBreak()) break;
      }
      char buf[64];
      std::snprintf(buf, sizeof buf, "%s %d", code, i + 1);
      lists[0]->Cell(page->currentListRow + 1).SetText(buf);
      lists[1]->Cell(page->currentListRow + 1).SetNumber(i + 1);
      ++page->currentListRow;
    }
  }
  job.EndPage();
  r.pages = job.pageNumber;
  delete page;
  job.End();
  return r;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

namespace printtest {

// A recording printer that keeps where each text was drawn, how wide and
// how high, and where each upright stroke of a rule goes.
// Its characters are widthPercent of the type's height wide (the recording
// printer's are 50; the installed Arial-metric font averages 57).
class SPANDEVICE : public RECORDINGDEVICE {
 public:
  explicit SPANDEVICE(int horzRes = 4800, int vertRes = 6600, int ppi = 600, int widthPercent = 50)
      : RECORDINGDEVICE(horzRes, vertRes, ppi), widthPercent(widthPercent) {}
  struct SPAN {
    int page, x, y, w;
    std::string text;
    int h = 0;  // the type's height
  };
  struct RULE {
    int page, left, right, top, bottom;
  };
  FONTMETRICS Metrics() const override {
    FONTMETRICS m = RECORDINGDEVICE::Metrics();
    m.aveCharWidth = CharWidth();
    return m;
  }
  int TextWidth(const char*, int length) const override { return length * CharWidth(); }
  int StartPage() override {
    ++Page;
    return RECORDINGDEVICE::StartPage();
  }
  int TextOut(int x, int y, const char* text, int length, COLOUR colour, double extra) override {
    RECORDINGDEVICE::TextOut(x, y, text, length, colour, extra);
    int w = TextWidth(text, length);
    for (int i = 0; i < length; ++i)
      if (text[i] == ' ') w += static_cast<int>(extra);
    Spans.push_back(SPAN{Page, x, y, w, std::string(text, static_cast<size_t>(length)), std::abs(font.height)});
    return w;
  }
  void Polyline(const int* xy, int points, int penWidth, COLOUR colour) override {
    RECORDINGDEVICE::Polyline(xy, points, penWidth, colour);
    for (int i = 0; i + 1 < points; ++i) {
      const int x0 = xy[2 * i], y0 = xy[2 * i + 1], x1 = xy[2 * i + 2], y1 = xy[2 * i + 3];
      if (std::abs(x1 - x0) < std::abs(y1 - y0))
        Rules.push_back(RULE{Page, std::min(x0, x1), std::max(x0, x1), std::min(y0, y1), std::max(y0, y1)});
    }
  }
  // Each text an upright rule is drawn through ("rule through <text>").
  std::vector<std::string> RulesThroughTexts() const {
    std::vector<std::string> out;
    for (const SPAN& s : Spans)
      for (const RULE& r : Rules)
        if (r.page == s.page && r.right > s.x && r.left < s.x + s.w && r.bottom > s.y && r.top < s.y + s.h) {
          out.push_back("rule through " + s.text);
          break;
        }
    return out;
  }
  // The pairs of texts drawn over each other on one line.
  std::vector<std::string> Overlaps() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < Spans.size(); ++i)
      for (size_t j = 0; j < Spans.size(); ++j) {
        const SPAN &a = Spans[i], &b = Spans[j];
        if (i != j && a.page == b.page && a.y == b.y && a.x <= b.x && a.x + a.w > b.x)
          out.push_back(a.text + " over " + b.text);
      }
    return out;
  }
  // Whether the text was drawn whole in one piece.
  bool Drew(const std::string& text) const {
    for (const SPAN& s : Spans)
      if (s.text == text) return true;
    return false;
  }
  std::vector<SPAN> Spans;
  std::vector<RULE> Rules;
  int Page = 0;
  int widthPercent;

 private:
  int CharWidth() const { return std::abs(font.height) * widthPercent / 100; }
};

// What drawing the page on a printer like the one it was laid out for would
// do wrong: each figure its column cannot hold ("'<text>' printed as
// '<mark>'"), each text cell that is not drawn whole ("'<text>' drawn as
// '<what was drawn>'"), then each pair of texts drawn over each other, then
// each text a rule strikes through. The page is one of the preview's, or
// the report's page before it ends.
inline std::vector<std::string> DrawingFaults(PAGE& page, int widthPercent = 50) {
  std::vector<std::string> out;
  PRINTDEVICE* laidOutFor = page.job ? page.job->dc : nullptr;
  if (!laidOutFor) return {"the page has no printer"};
  auto fresh = [&]() {
    return SPANDEVICE(laidOutFor->HorzRes(), laidOutFor->VertRes(), laidOutFor->LogPixelsY(), widthPercent);
  };
  auto plain = [](std::string t) {
    std::string o;
    for (char c : t)
      if (static_cast<unsigned char>(c) > 8) o.push_back(c);
    return o;
  };
  // Drawing writes a figure's printed form into its cell: the page is left
  // as it was found.
  std::vector<std::string> kept;
  for (int i = 0; i < page.PartCount(); ++i)
    for (const CELL& cell : page.Part(i)->cells) kept.emplace_back(cell.GetText());
  for (int i = 0; i < page.PartCount(); ++i) {
    PAGEPART& part = *page.Part(i);
    for (int k = 1; k <= part.CellCount(); ++k) {
      CELL& cell = part.Cell(k);
      const std::string expected = plain(cell.PrintedText());
      // A figure its column cannot hold prints as the overflow mark, or not
      // at all when the column is narrower still.
      if (cell.numeric && printnum::ReadNumber(cell.GetText()) != 0.0 &&
          (expected.empty() || std::string("OVF").compare(0, expected.size(), expected) == 0)) {
        out.push_back("'" + std::string(cell.GetText()) + "' printed as '" + expected + "'");
        continue;
      }
      if (expected.find_first_not_of(' ') == std::string::npos) continue;
      SPANDEVICE dev = fresh();
      cell.Draw(dev);
      std::string drawn;
      for (const auto& s : dev.Spans) drawn += s.text;
      // A heading broken over two lines loses the blank it was broken at.
      auto letters = [](std::string t) {
        t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
        return t;
      };
      if (letters(drawn) != letters(expected)) out.push_back("'" + expected + "' drawn as '" + drawn + "'");
    }
  }
  SPANDEVICE dev = fresh();
  page.Output(dev, 1.0, 1.0, 0);
  for (const std::string& o : dev.Overlaps()) out.push_back(o);
  for (const std::string& r : dev.RulesThroughTexts()) out.push_back(r);
  size_t at = 0;
  for (int i = 0; i < page.PartCount(); ++i)
    for (CELL& cell : page.Part(i)->cells) CopyBounded(cell.text, sizeof cell.text, kept[at++].c_str());
  return out;
}

// Services that check every preview page as the preview opens: Faults
// holds each page's drawing faults ("page n: ...").
class CHECKINGPRINT : public PRINTSERVICES {
 public:
  void RunPreview(PRINTJOB& job) override {
    PRINTSERVICES::RunPreview(job);
    ++Previews;
    for (int i = 1; i < kPreviewSlots && PreviewPages[i]; ++i) {
      ++PagesChecked;
      for (const std::string& f : DrawingFaults(*PreviewPages[i], WidthPercent))
        Faults.push_back("page " + std::to_string(i) + ": " + f);
    }
  }
  std::vector<std::string> Faults;
  int Previews = 0, PagesChecked = 0;
  int WidthPercent = 50;
};

}  // namespace printtest
