// The column set-up of the estimate reports: their columns as titles,
// widths and the form of each column's list cells; a page laid out under a
// report title with those cells formed; and the cells of the list's current
// row. Each report keeps only its walk over what it lists.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "print/cell.h"

class PAGE;
class PAGEPART;
class PRINTJOB;

// A heading justification that leaves the layout's own.
inline constexpr int kLayoutJustify = -1;

// One column. The list cells of a column that is not formed keep what the
// layout gives them (text, left, two decimals).
struct REPORTCOLUMN {
  std::string title;
  int width = 0;
  int formed = 0;
  int numeric = 0, decimals = 0, justify = kJustifyLeft;
  int headingJustify = kLayoutJustify;
};

// A column left as the layout makes it.
REPORTCOLUMN PlainColumn(std::string title, int width);
// A column of figures, right-justified under a right-justified heading.
REPORTCOLUMN FigureColumn(std::string title, int width, int decimals);

class REPORTCOLUMNS {
 public:
  // The job must outlive the report.
  REPORTCOLUMNS(PRINTJOB& job, std::vector<REPORTCOLUMN> columns);
  ~REPORTCOLUMNS();
  REPORTCOLUMNS(const REPORTCOLUMNS&) = delete;
  REPORTCOLUMNS& operator=(const REPORTCOLUMNS&) = delete;

  int Count() const { return static_cast<int>(columns.size()); }
  const REPORTCOLUMN& Column(int column) const { return columns[static_cast<size_t>(column)]; }
  // The first column of the title, or -1.
  int Find(std::string_view title) const;
  // The comma lists the layout takes.
  std::string Titles() const;
  std::string Widths() const;

  // Starts a page under an estimate header with one heading row, the list
  // cells formed. 0 when no page could be started or laid out; a page that
  // was started is then ended.
  int Start(const char* title, int firstSection, int lastSection);
  // Ends the page in hand; the job is left without a current page.
  void End();

  // The report's page: the same object on every page of the job.
  PAGE* Page() const { return page.get(); }
  PAGEPART** Lists() { return lists.data(); }
  PAGEPART* List(int column) const;
  // The cell of a column on the page's current list row; null outside the
  // columns or below the last row.
  CELL* At(int column) const;
  void Text(int column, const std::string& text) const;
  void Number(int column, double value) const;
  // A running total (0 "*", 1 "#", 2 the whole list) into a column's cell
  // without counting it again.
  void PutTotal(int column, int which) const;
  // Clears one running total of every column (a "**" or "##" line).
  void ResetTotals(int which);

 private:
  PRINTJOB& job;
  std::vector<REPORTCOLUMN> columns;
  std::vector<PAGEPART*> heads, lists;
  std::unique_ptr<PAGE> page;
};

namespace columnreport {

// Writes a text into a cell without counting it in the column's running
// totals.
void PutText(CELL& cell, const std::string& text);
// A figure of a subtotal line: empty for 0.
std::string NumberText(double value);

}  // namespace columnreport
