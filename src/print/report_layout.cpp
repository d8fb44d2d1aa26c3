// Column report layout: header, column headings, list columns, footer and
// frame of a page, built from a title and comma lists of titles and widths.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "print/page.h"
#include "print/print_services.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"

namespace {

// Next field of a comma list from pos (0-based); double quotes protect
// commas and are dropped. False past the end of the list.
bool NextField(const char* list, size_t& pos, std::string& out) {
  // Cleared before the end test, so a call past the end leaves out empty rather than holding the
  // previous field.
  out.clear();
  size_t n = std::char_traits<char>::length(list);
  // A trailing comma makes no extra field: after "a,b," has given a and b, pos equals n. An empty
  // field in the middle does return true, with out empty.
  if (pos >= n) return false;
  bool quoted = false;
  while (pos < n) {
    char c = list[pos++];
    if (c == '"') {
      // The field "Qty, net" in double quotes comes out whole and without them, since a comma
      // splits only while quoted is false.
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      break;
    } else {
      out.push_back(c);
    }
  }
  return true;
}

// Stops at the first empty field just as AddColumnParts does, so the sum matches the columns
// really made: "10,20,,5" gives 30.
int SumWidths(const char* widths) {
  size_t pos = 0;
  std::string f;
  int sum = 0;
  while (NextField(widths, pos, f) && !f.empty()) sum += std::atoi(f.c_str());
  return sum;
}

}  // namespace

// Makes one part per width, side by side from x, each with the given number of one-line rows. The
// table needs room for every width. On failure 0 is returned, and the parts made so far stay in
// the table and on the page.
int PAGE::AddColumnParts(PAGEPART** table, int x, int y, int border, const COLOURPAIR& colours, const char* widths,
                         int rows, int csvFlag) {
  double cw = job->charWidth;
  int bottom = static_cast<int>(y + rows * job->lineHeight);
  PRINTRECT r{x, y, x, bottom};
  size_t pos = 0;
  std::string f;
  int sum = 0;
  int index = 0;
  while (NextField(widths, pos, f) && !f.empty()) {
    int w = std::atoi(f.c_str());
    sum += w;
    r.left = r.right;
    // Each edge comes from the running sum, so rounding does not build up: with charWidth 7.5 and
    // three widths of 5 from x 0 the edges are 37, 75 and 112, where adding cut widths would end
    // at 111. Taking left from the previous right leaves no gap between columns.
    r.right = static_cast<int>(x + sum * cw);
    PAGEPART* p = AddPart(r, border, colours, rows, rows);
    if (!p) return 0;
    table[index++] = p;
    p->csv = csvFlag;
    for (int j = 0; j < rows; ++j) p->Cell(j + 1).SetPosition(1, j + 1, w);
    // The rows of a column share one width, so it is fitted once and copied. Without rows there is
    // no cell 1 to fit.
    if (rows > 0) {
      p->Cell(1).FitWidth();
      for (int j = 2; j <= rows; ++j) p->Cell(j).widthChars = p->Cell(1).widthChars;
    }
  }
  return 1;
}

// Builds the page from top to bottom: type size, header, headings, rule, list, footer, frame. The
// first step that fails returns 0, and parts already added stay on the page. A headerKind other
// than 0 or 1 adds no header but keeps the space of kind 0.
int PAGE::LayoutColumnReport(const char* title, int first, int last, PAGEPART** headingTable, PAGEPART** listTable_,
                             int h, int n, const char* titles, const char* widths, int headerKind) {
  if (job->Abandoned()) return 0;
  // The page keeps the caller's pointer, not a copy, so that table must live as long as the page
  // uses it.
  listTable = listTable_;
  columnCount = n;
  COLOUR shade = PrintShade(PrinterDefaults().boxShading);
  COLOURPAIR pair{shade, kBlack};
  // The wider of the two counts wins: widths that add up to 80 with minCharsPerLine 120 give a
  // line of 120 characters.
  if (!job->SetCharsPerLine(std::max(SumWidths(widths), job->minCharsPerLine))) return 0;
  // The widths count characters of the size the layouts were drawn up for;
  // a printer font with wider characters would cut every column short.
  job->FitFontToLine();
  // Read only once the type is settled, because fitting the font can change both measures and all
  // positions below are built on them.
  double lh = job->lineHeight;
  double cw = job->charWidth;

  // T is the line on which the headings start: 5 clears the estimate header, which is 4.5 lines
  // high, and 7 the section header of 6.5.
  int T = 5;
  if (headerKind == 0) {
    if (!AddEstimateHeader(title, 0, 0)) return 0;
  } else if (headerKind == 1) {
    if (!AddSectionHeader(title, first, last)) return 0;
    T = 7;
  }

  int rowsPerPage = job->linesPerPage - (T + 4) - h;
  if (rowsPerPage <= 0) {
    // A page that holds no list row would give endless pages.
    job->Abandon("The report does not fit on the page,Use a smaller font or smaller margins");
    return 0;
  }

  if (!AddColumnParts(headingTable, 0, static_cast<int>(T * lh), 1, pair, widths, h + 2, 0)) return 0;
  size_t pos = 0;
  std::string t;
  // Columns beyond the end of the titles get an empty heading. The null test covers columns for
  // which widths gave no part, and so needs a table that started out as nulls, as REPORTCOLUMNS
  // provides.
  for (int c = 0; c < n; ++c) {
    bool more = NextField(titles, pos, t);
    if (!more) t.clear();
    PAGEPART* hp = headingTable[c];
    if (hp && hp->CellCount() >= 2) hp->Cell(2).Set(1, 2, -1, t.c_str(), nullptr, nullptr, 0, kJustifyLeft);
  }
  WriteCsvRows(headingTable, h + 2, n);  // none for a preview that writes no CSV

  int cpl = job->charsPerLine;
  // A rule two units high that ends where the list begins: with T 5, h 1 and a line height of 20
  // it runs from 158 to 160, and the first list row starts at 160.
  PRINTRECT bar{0, static_cast<int>((T + 2 + h) * lh - 2.0), static_cast<int>(cpl * cw),
                static_cast<int>((T + 2 + h) * lh)};
  if (!AddBox(bar, 0, kBlack, shade)) return 0;

  listRowsPerPage = rowsPerPage;
  COLOURPAIR listPair{kWhite, kBlack};
  // Only the list parts carry this flag; the heading parts were made with 0, as their rows are
  // handed to WriteCsvRows above.
  int csvFlag = job->project ? job->project->GenerateCsvFile() : 0;
  if (!AddColumnParts(listTable, 0, static_cast<int>((T + 3) * lh), 1, listPair, widths, rowsPerPage, csvFlag))
    return 0;
  // Copies n entries whatever the number of widths, so the table must hold at least n.
  listParts.assign(listTable, listTable + n);

  if (!AddFooter()) return 0;
  PRINTRECT frame{0, static_cast<int>(T * lh), static_cast<int>(cpl * cw),
                  static_cast<int>((job->linesPerPage - 2) * lh)};
  if (!AddPart(frame, 2, listPair, 0, 0)) return 0;
  // Makes the first row of the new page the current one, so REPORTCOLUMNS::At starts again at cell
  // 1.
  currentListRow = 0;
  return 1;
}

// Three cells on the left and three on the right, on three lines. Without a project the title,
// company and date are still filled, and the project's own cells are set to empty text.
PAGEPART* PAGE::AddEstimateHeader(const char* title, int, int) {
  double lh = job->lineHeight;
  int cpl = job->charsPerLine;
  PRINTRECT r{0, 0, static_cast<int>(cpl * job->charWidth), static_cast<int>(4.5 * lh)};
  COLOURPAIR pair{PrintShade(PrinterDefaults().boxShading), kBlack};
  PAGEPART* p = AddPart(r, 2, pair, 6, 3);
  if (!p) return nullptr;
  header = p;
  const PRINTPROJECT* pr = job->project;
  char buf[kCellTextMax + 1];
  p->Cell(1).SetDecimals(0);
  p->Cell(1).Set(2, 1, 40, title, nullptr, nullptr, 0, kJustifyLeft);
  p->Cell(1).SetStyle(3, 1);
  // buf holds kCellTextMax characters and the end mark, so a longer project title is cut here
  // instead of overrunning the cell text.
  std::snprintf(buf, sizeof buf, "PROJECT : %s", pr ? pr->Title().c_str() : "");
  p->Cell(2).Set(2, 2, 56, pr ? buf : "", nullptr, nullptr, 0, kJustifyLeft);
  std::snprintf(buf, sizeof buf, "SubTitle : %s", pr ? pr->SubTitle().c_str() : "");
  p->Cell(3).Set(2, 3, 55, pr ? buf : "", nullptr, nullptr, 0, kJustifyLeft);
  std::snprintf(buf, sizeof buf, "COMPANY : %s", PrintServices().CompanyName().c_str());
  // The right-hand cells are placed from the line's end so that start plus width is cpl - 1 for
  // each: at 100 characters 64 + 35, 81 + 18 and 69 + 30 all give 99.
  p->Cell(4).Set(cpl - 36, 1, 35, buf, nullptr, nullptr, 0, kJustifyRight);
  std::snprintf(buf, sizeof buf, "DATE : %s %s", job->DateText(), job->TimeText());
  p->Cell(5).Set(cpl - 19, 2, 18, buf, nullptr, nullptr, 0, kJustifyRight);
  std::snprintf(buf, sizeof buf, "Bid Currency : %s", pr ? pr->BidCurrency().c_str() : "");
  p->Cell(6).Set(cpl - 31, 3, 30, pr ? buf : "", nullptr, nullptr, 0, kJustifyRight);
  return p;
}

PAGEPART* PAGE::AddSectionHeader(const char* title, int first, int last) {
  const PRINTPROJECT* pr = job->project;
  // Unlike the estimate header this one cannot do without a project, whose section names it looks
  // up; the whole report is abandoned, not just the page.
  if (!pr) {
    job->Abandon("A section header needs a project");
    return nullptr;
  }
  double lh = job->lineHeight;
  int cpl = job->charsPerLine;
  PRINTRECT r{0, 0, static_cast<int>(cpl * job->charWidth), static_cast<int>(6.5 * lh)};
  COLOURPAIR pair{PrintShade(PrinterDefaults().boxShading), kBlack};
  PAGEPART* p = AddPart(r, 2, pair, 10, 5);
  if (!p) return nullptr;
  header = p;
  char buf[kCellTextMax + 1];
  p->Cell(1).SetDecimals(0);
  p->Cell(1).Set(2, 1, 40, title, nullptr, nullptr, 0, kJustifyLeft);
  std::snprintf(buf, sizeof buf, "PROJECT : %s", pr->Title().c_str());
  p->Cell(2).Set(2, 2, 56, buf, nullptr, nullptr, 0, kJustifyLeft);
  std::snprintf(buf, sizeof buf, "LOCATION : %s", pr->Location().c_str());
  p->Cell(3).Set(2, 3, 55, buf, nullptr, nullptr, 0, kJustifyLeft);
  // A first or last section of 0 means none: no name is looked up and the cell stays blank.
  std::snprintf(buf, sizeof buf, "INCLUDES   From : %s", first ? pr->SectionName(first).c_str() : "");
  p->Cell(4).Set(2, 4, 64, first ? buf : "", nullptr, nullptr, 0, kJustifyLeft);
  std::snprintf(buf, sizeof buf, "SECTIONS   To   : %s", last ? pr->SectionName(last).c_str() : "");
  p->Cell(5).Set(2, 5, 64, last ? buf : "", nullptr, nullptr, 0, kJustifyLeft);
  std::snprintf(buf, sizeof buf, "COMPANY : %s", PrintServices().CompanyName().c_str());
  p->Cell(6).Set(cpl - 36, 1, 35, buf, nullptr, nullptr, 0, kJustifyRight);
  std::snprintf(buf, sizeof buf, "SubTitle : %s", pr->SubTitle().c_str());
  p->Cell(7).Set(cpl - 19, 2, 18, buf, nullptr, nullptr, 0, kJustifyRight);
  std::snprintf(buf, sizeof buf, "DATE : %s %s", job->DateText(), job->TimeText());
  p->Cell(8).Set(cpl - 19, 3, 18, buf, nullptr, nullptr, 0, kJustifyRight);
  std::snprintf(buf, sizeof buf, "QS/Estimator : %s", pr->Estimator().c_str());
  p->Cell(9).Set(cpl - 35, 4, 34, buf, nullptr, nullptr, 0, kJustifyRight);
  std::snprintf(buf, sizeof buf, "Bid Currency : %s", pr->BidCurrency().c_str());
  p->Cell(10).Set(cpl - 31, 5, 30, buf, nullptr, nullptr, 0, kJustifyRight);
  return p;
}

PAGEPART* PAGE::AddFooter() {
  double lh = job->lineHeight;
  int cpl = job->charsPerLine;
  // The footer takes the last line of the page. The frame ends two lines above the bottom, so one
  // line stays free between them.
  PRINTRECT r{0, static_cast<int>((job->linesPerPage - 1) * lh), static_cast<int>(cpl * job->charWidth),
              static_cast<int>(job->linesPerPage * lh)};
  // The note sits between the job code and the right-hand cell and gets cpl - 44 characters: 56 on
  // a line of 100. At 44 or fewer nothing would be left for it, so its cell is not made.
  const int noted = !footerNote.empty() && cpl > 44;
  PAGEPART* p = AddPart(r, 0, COLOURPAIR{kWhite, kBlack}, noted ? 3 : 2, 1);
  if (!p) return nullptr;
  footer = p;
  if (job->project) p->Cell(1).Set(1, 1, 20, job->project->JobCode().c_str(), nullptr, nullptr, 0, kJustifyLeft);
  p->Cell(2).SetDecimals(0);
  p->Cell(2).Set(cpl - 20, 1, 20, "", nullptr, nullptr, 1, kJustifyRight);
  if (noted) {
    p->Cell(3).Set(22, 1, cpl - 44, footerNote.c_str(), nullptr, nullptr, 0, kJustifyCentre);
    // Set smaller rather than cut: it says what the page leaves out.
    p->Cell(3).wholeText = 1;
  }
  return p;
}
