// Bill items as the worksheet engine's commands see them: runs of rows
// with a description, the heading test, re-wrapping description lines, and
// the numbering dialog the window layer provides (BILLITEMDIALOGS).
#pragma once

#include <string>
#include <vector>

class WS;

struct BILLITEMRUN {
  int First = 0;  // the item's first row
  std::vector<std::string> Lines;
};

// Reads the item at or after row; 0 at the end of the sheet. next is the
// row after the item.
int ReadBillItem(WS& sheet, int row, BILLITEMRUN& item, int& next);
// 0 not a heading, 1 a heading, 2 a heading mostly in capitals.
int BillItemHeadingType(const std::vector<std::string>& lines);
// Re-wraps description lines to width characters.
void ReflowBillItemText(std::vector<std::string>& lines, int width);

class BILLITEMDIALOGS {
 public:
  virtual ~BILLITEMDIALOGS() = default;
  // The numbering dialog: 1 closed with OK, with the section switch and
  // the text after the section number (default "/").
  virtual int AskNumbering(int& withSection, std::string& text);
};
BILLITEMDIALOGS& BillItemDialogs();
void SetBillItemDialogs(BILLITEMDIALOGS* dialogs);  // null: the default, which cancels
