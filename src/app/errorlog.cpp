// The error log and the printing of error files.
#include "app/errorlog.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/system.h"
#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "print/page.h"
#include "print/pagepart.h"
#include "print/print_services.h"
#include "print/printer.h"
#include "print/printer_defaults.h"
#include "print/printer_device.h"
#include "print/printjob.h"

namespace {

// Report header texts when the caller has no project.
class NOPROJECT : public PRINTPROJECT {
 public:
  std::string JobCode() const override { return ""; }
  std::string Folder() const override { return ""; }
  std::string Title() const override { return ""; }
  std::string SubTitle() const override { return ""; }
  std::string Location() const override { return ""; }
  std::string BidCurrency() const override { return ""; }
  std::string Estimator() const override { return ""; }
  std::string SectionName(int) const override { return ""; }
  int PreviewChoice() const override { return 1; }
  int GenerateCsvFile() const override { return 0; }
  std::string CsvFileName() const override { return ""; }
};

NOPROJECT gNoProject;

// A field holds no separator: the rest of the line goes to the description.
std::string Clean(const char* text) {
  std::string s = text ? text : "";
  for (char& c : s)
    if (c == ',' || c == '\n' || c == '\r') c = ' ';
  return s;
}

std::string CleanDescription(const char* text) {
  std::string s = text ? text : "";
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

}  // namespace

ERRORLOG::ERRORLOG(PRINTPROJECT* p, const char* name) : project(p), fileName(name ? name : "") {
  out = plat::OpenFile(fileName, "wb");
  writeFailed = out == nullptr;
  const char* defaultTitles = "WKSH CODE,LINE NUMBER,ERROR DESCRIPTION";
  const char* defaultWidths = "12,13,65";
  for (int i = 0; i < 3; ++i) {
    GetCommaField(i + 1, titles[i], defaultTitles);
    char w[20];
    GetCommaField(i + 1, w, defaultWidths);
    widths[i] = std::atoi(w);
  }
}

ERRORLOG::~ERRORLOG() {
  if (out) std::fclose(out);
}

void ERRORLOG::SetColumn(int column, const char* title, int width) {
  if (column < 1 || column > 3) return;
  if (title && title[0]) std::snprintf(titles[column - 1], sizeof titles[0], "%s", title);
  if (width) widths[column - 1] = width;
}

void ERRORLOG::Add(const char* field1, const char* field2, const char* description) {
  ++count;
  if (printed) return;  // the file is closed once shown
  std::string line = Clean(field1) + separator + Clean(field2) + separator + CleanDescription(description);
  // Kept in memory too, so that a file that cannot be made or fills the
  // disk loses no problem from the list.
  kept.push_back(line);
  if (!out) return;
  line += '\n';
  if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) writeFailed = 1;
}

int ERRORLOG::Print(PRINTJOB* job, const char* title) {
  if (count == 0) return 0;
  std::unique_ptr<PRINTJOB> own;
  // The list is only previewed, so it needs no printer: without one chosen
  // yet, it is laid out for the default printer, which is forgotten again
  // afterwards so that the next print still asks.
  bool lentDevice = false;
  if (!job && !PrinterDC()) {
    PrinterSetupData().device = std::make_unique<PRINTERDEVICE>(plat::DefaultPrintSettings());
    lentDevice = true;
  }
  struct GiveBack {
    bool lent;
    ~GiveBack() {
      if (lent) PrinterSetupData().device.reset();
    }
  } giveBack{lentDevice};
  if (!job) {
    own = std::make_unique<PRINTJOB>(project ? project : &gNoProject, 80, 0);
    own->font = &PrinterDefaults().generalFont;  // 80 characters per line, from the constructor
    // The list is shown, never printed, so it needs no document.
    own->preview = 1;
    if (!own->StartDoc(0)) return 0;
    job = own.get();
  }
  job->preview = 1;
  if (out) {
    if (std::fclose(out) != 0) writeFailed = 1;
    out = nullptr;
  }
  printed = 1;
  std::vector<std::string> lines;
  lines.swap(kept);
  std::string t, w;
  for (int i = 0; i < 3; ++i) {
    t += titles[i];
    t += ',';
    w += std::to_string(widths[i]);
    w += ',';
  }
  job->SetCharsPerLine(widths[0] + widths[1] + widths[2]);
  // The file is read back as the list; when it could not be written in
  // full, the lines held in memory are listed instead.
  int ok = writeFailed ? LayoutErrorFile(job, nullptr, title, t.c_str(), w.c_str(), 1, &lines)
                       : LayoutErrorFile(job, fileName.c_str(), title, t.c_str(), w.c_str(), 1);
  if (own) own->End();
  return ok;
}

int LayoutErrorFile(PRINTJOB* job, const char* fileName, const char* title, const char* titles,
                    const char* widths, int shade, const std::vector<std::string>* extraLines) {
  PAGE* page = job->StartPage(nullptr);
  if (!page) return 0;
  PAGEPART* heads[3] = {};
  PAGEPART* lists[3] = {};
  if (!page->LayoutColumnReport(title, 0, 0, heads, lists, 1, 3, titles, widths, 0)) {
    job->EndPage();
    job->currentPage = nullptr;
    delete page;
    return 0;
  }
  std::vector<std::string> lines;
  RECFILE f;
  if (fileName && f.Open(fileName, RF_READ)) {
    char line[1000];
    for (;;) {
      f.ReadLine(line);
      if (f.Failed()) break;
      lines.emplace_back(line);
    }
    f.Close();
  }
  if (extraLines) lines.insert(lines.end(), extraLines->begin(), extraLines->end());
  for (const std::string& l : lines) {
      if (page->currentListRow >= page->listRowsPerPage) {
        PAGE* next = job->PageBreak();
        if (!next) break;
        page = next;
      }
      size_t a = l.find(',');
      size_t b = a == std::string::npos ? std::string::npos : l.find(',', a + 1);
      std::string f1 = l.substr(0, a);
      std::string f2 = a == std::string::npos ? "" : l.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
      std::string f3 = b == std::string::npos ? "" : l.substr(b + 1);
      int row = page->currentListRow;
      const std::string* cells[3] = {&f1, &f2, &f3};
      for (int c = 0; c < 3 && c < static_cast<int>(page->listParts.size()); ++c) {
        PAGEPART* part = page->listParts[static_cast<size_t>(c)];
        if (part && row < part->CellCount()) part->Cell(row + 1).SetText(cells[c]->c_str());
      }
      if (shade && (row % 2) == 1) page->ShadeCells(row, row, 0, 2, PrintShade(5));
      ++page->currentListRow;
  }
  job->EndPage();
  job->currentPage = nullptr;
  delete page;
  return 1;
}

int PrintErrorFile(PRINTJOB* job, const char* fileName, const char* title) {
  if (!job) return 0;
  return LayoutErrorFile(job, fileName, title, "SECTN CODE,LINE NUMBER,ERROR DESCRIPTION",
                         "12,13,65", 0);
}

int SYSTEM::PrintErrorFile(PRINTJOB* job, const char* fileName, const char* title) {
  return ::PrintErrorFile(job, fileName, title);
}
