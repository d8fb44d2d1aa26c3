// The small modal dialogs of the worksheet commands: the sort options, the
// column formula editor of the formula box, the bill-item numbering and the
// new resource code. Each disables the other windows while it runs.
#pragma once

#include <string>

#include "ui/dlg.h"
#include "worksheet/billitem.h"

class WS;
struct RESOURCERECORD;

// "SortOptionsModal", run by its constructor. Result 1 SORT, 2 Cancel; type
// 0 alphabetical, 1 arithmetic, 2 date; order 0 ascending, 1 descending.
class SORTTYPE : public DLG {
 public:
  SORTTYPE();
  void OnCommand(int id) override;
  void Close() override { OnCommand(2); }
  int Result = 2, Type = 0, Order = 0;
};

// "EditTextModal": edits a column formula (a buffer of `size` bytes) in
// place at a screen position; every change recalculates the sheet's
// current column. The column button inserts "(X)" at the caret, never past
// the buffer's bound. The close box does nothing; Close ends it.
class EDITTEXT : public DLG {
 public:
  EDITTEXT(char* text, int size, int x, int y, WS* sheet);
  void OnCommand(int id) override;
  void Close() override {}
  char* Text;
  int Size;
  WS* Sheet;
  int Filling = 0;
};
// The text after inserting the column letter at a caret (0-based), or the
// text unchanged when the result would not fit in size - 1 characters.
std::string InsertColumnLetter(const std::string& text, int caret, char letter, int size);

// "AutonumberBillItems": whether item numbers carry the section number and
// which separator follows it. Result 1 OK, 2 Cancel.
class AUTONUMBER : public DLG {
 public:
  AUTONUMBER(int section, int withSection, const std::string& separator);
  void OnCommand(int id) override;
  void Close() override { OnCommand(2); }
  void Fill();
  int Section;
  int WithSection;
  std::string Separator;
  int Result = 2;
};
// The sample number the dialog shows: "%d%s99", or "99" without the prefix.
std::string NumberingSample(int section, int withSection, const std::string& separator);

// The numbering question of the bill-item commands, as the dialog above.
class WINDOWBILLITEMDIALOGS : public BILLITEMDIALOGS {
 public:
  int AskNumbering(int& withSection, std::string& text) override;
};

// "AddNewRCModal": the fields of a new resource code, asked until the
// description, cost code, unit and rate are all filled; Cancel clears the
// whole record. Every field is cut to its record field. libraryRow, when
// given, receives the texts at the library's columns (rc, description,
// cc, unit, rate, scde; 0 for a column the library lacks).
class ADDRC : public DLG {
 public:
  ADDRC(RESOURCERECORD& record, int showScde, int focusOk);
  void OnCommand(int id) override;
  void Close() override { OnCommand(2); }
  RESOURCERECORD& Record;
  int ShowScde;
  int Result = 2;
};
// Runs ADDRC; 1 when a complete record was entered, 0 after Cancel.
int AskNewResource(RESOURCERECORD& record, int showScde, int focusOk);
