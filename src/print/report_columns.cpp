// The estimate reports' column set-up: the comma lists of the layout, the
// page laid out and its list cells formed, the current row's cells.
#include "print/report_columns.h"

#include <cstdio>

#include "base/strings.h"
#include "print/page.h"
#include "print/pagepart.h"
#include "print/printjob.h"

// Describes the columns of an estimate report, has a page laid out from them and writes into the
// cells of its current list row. REPORTCOLUMNS joins titles and widths into the comma lists the
// layout takes, and the layout fills heads and lists with the parts it made. Start has to come
// before the cell methods: until there is a page, At gives null and Text, Number and PutTotal do
// nothing. All three reach their cell through At, so the row follows page->currentListRow.
REPORTCOLUMN PlainColumn(std::string title, int width) {
  REPORTCOLUMN c;
  c.title = std::move(title);
  c.width = width;
  return c;
}

REPORTCOLUMN FigureColumn(std::string title, int width, int decimals) {
  REPORTCOLUMN c = PlainColumn(std::move(title), width);
  c.formed = 1;
  c.numeric = 1;
  c.decimals = decimals;
  // Both need more than these values to show: Start applies justify only because formed is set,
  // and headingJustify only because it differs from kLayoutJustify.
  c.justify = c.headingJustify = kJustifyRight;
  return c;
}

// The tables are sized from this->columns because the parameter of the same name has been moved
// from by then. This relies on columns being declared before heads and lists in the class.
REPORTCOLUMNS::REPORTCOLUMNS(PRINTJOB& job, std::vector<REPORTCOLUMN> columns)
    : job(job),
      columns(std::move(columns)),
      heads(this->columns.size(), nullptr),
      lists(this->columns.size(), nullptr) {}

// Defined here, where page.h is included, because unique_ptr needs the complete PAGE to delete it.
REPORTCOLUMNS::~REPORTCOLUMNS() = default;

int REPORTCOLUMNS::Find(std::string_view title) const {
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].title == title) return static_cast<int>(i);
  return -1;
}

std::string REPORTCOLUMNS::Titles() const {
  std::string out;
  // Titles go in as they are: one that contains a comma must bring its own double quotes, or the
  // layout reads it as two fields.
  for (size_t i = 0; i < columns.size(); ++i) out += (i ? "," : "") + columns[i].title;
  return out;
}

std::string REPORTCOLUMNS::Widths() const {
  std::string out;
  for (size_t i = 0; i < columns.size(); ++i) out += (i ? "," : "") + std::to_string(columns[i].width);
  return out;
}

int REPORTCOLUMNS::Start(const char* title, int firstSection, int lastSection) {
  page.reset(job.StartPage(nullptr));
  if (!page) return 0;
  if (!page->LayoutColumnReport(title, firstSection, lastSection, heads.data(), lists.data(), 1, Count(),
                                Titles().c_str(), Widths().c_str(), 0)) {
    // The page was already started, so it has to be ended even though its layout failed.
    End();
    return 0;
  }
  // Can only run after the layout, which fills both tables; an entry is still null where it made
  // no part.
  for (size_t i = 0; i < columns.size(); ++i) {
    const REPORTCOLUMN& d = columns[i];
    if (heads[i] && d.headingJustify != kLayoutJustify) heads[i]->SetJustifyAll(d.headingJustify);
    PAGEPART* part = lists[i];
    if (!part || !d.formed) continue;
    part->InitCells(1, part->CellCount(), *job.font, kBlack, d.numeric, d.justify);
    for (int k = 1; k <= part->CellCount(); ++k) part->Cell(k).SetDecimals(d.decimals);
  }
  return 1;
}

void REPORTCOLUMNS::End() {
  job.EndPage();
  // This object owns the page and deletes it, so the job must not be left pointing at it.
  job.currentPage = nullptr;
}

PAGEPART* REPORTCOLUMNS::List(int column) const {
  return column >= 0 && column < Count() ? lists[static_cast<size_t>(column)] : nullptr;
}

CELL* REPORTCOLUMNS::At(int column) const {
  PAGEPART* part = List(column);
  if (!part || !page) return nullptr;
  // currentListRow counts from 0 and cells from 1: right after the layout it is 0 and cell 1 is
  // written.
  const int row = page->currentListRow + 1;
  return row <= part->CellCount() ? &part->Cell(row) : nullptr;
}

void REPORTCOLUMNS::Text(int column, const std::string& text) const {
  if (CELL* c = At(column)) c->SetText(text.c_str());
}

void REPORTCOLUMNS::Number(int column, double value) const {
  if (CELL* c = At(column)) c->SetNumber(value);
}

void REPORTCOLUMNS::PutTotal(int column, int which) const {
  // At has already checked the column, so List cannot give null here.
  if (CELL* c = At(column)) columnreport::PutText(*c, columnreport::NumberText(List(column)->totals[which]));
}

void REPORTCOLUMNS::ResetTotals(int which) {
  for (PAGEPART* part : lists)
    if (part) part->totals[which] = 0;
}

namespace columnreport {

// Text longer than the cell's buffer is cut and still ends in a null character.
void PutText(CELL& cell, const std::string& text) { std::snprintf(cell.text, sizeof cell.text, "%s", text.c_str()); }

std::string NumberText(double value) { return value == 0 ? std::string() : std::string(FormatNumber(value)); }

}  // namespace columnreport
