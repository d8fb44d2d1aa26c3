// One text cell of a page part: where it stands, its text (151 characters),
// number handling with the part's running totals, styles, colours and how
// it is drawn.
#pragma once

#include <string>
#include <vector>

#include "print/print_font.h"

class PAGEPART;
class PRINTJOB;
class PRINTDEVICE;

inline constexpr int kCellTextMax = 151;

enum { kJustifyLeft = 0, kJustifyRight = 1, kJustifyCentre = 2, kJustifyBoth = 3 };

class CELL {
 public:
  CELL() = default;

  void Set(int column, int line, int width, const char* text, const FONTREC* font, const COLOUR* textColour,
           int numeric, int justification);
  void SetAttributes(const FONTREC* font, const COLOUR* textColour, int numeric, int decimals, int justification);
  void SetPosition(int column, int line, int width);
  void SetText(const char* text);
  void SetNumber(double value);
  const char* GetText() const { return text; }
  double GetNumber() const;
  void SetStyle(int kind, int value);
  void SetBackground(COLOUR colour);
  void SetTextColour(const COLOUR* colour);
  void SetJustify(int mode) { justification = mode; }
  void SetDecimals(int n) { decimals = n; }
  void SetFontSize(double points);
  void Clear();
  void ResetAttributes();
  void SetTag(int n) { tag = n; }
  void FitWidth();
  void CopyTo(CELL& target) const;
  // Draws on dev; a numeric cell's text is rewritten in its printed form.
  void Draw(PRINTDEVICE& dev);
  // The text as drawing shows it: a number in its printed form.
  std::string PrintedText() const;

  // Where a text too wide for its column may end: a heading's over the next
  // columns while their cell of this line is empty; a list cell's at its own.
  int RunOnRight() const;
  // The parts after this cell's own that its text may run on over, in
  // order: none for a list cell that keeps to its column.
  std::vector<PAGEPART*> RunOnParts() const;
  // How far right the text would reach, in the part's units, were it drawn
  // on dev; nothing is drawn and the cell is left as it was.
  int DrawnReach(PRINTDEVICE& dev);
  // Cuts the drawn copy of the text to the given width.
  void FitToWidth(PRINTDEVICE& dev, char* shown, const FONTREC& font, int width);
  // Makes the font (selected on dev) small enough for the text to fit the
  // width, down to two thirds of its size; 0 (font as it was) when it
  // cannot.
  int ShrinkToWidth(PRINTDEVICE& dev, const char* shown, FONTREC& font, int width);
  // Draws a heading too wide for its room on two lines, broken at a blank,
  // when the line below it in its part is empty; 0 (nothing drawn) when it
  // cannot.
  int WrapOntoLineBelow(PRINTDEVICE& dev, const char* shown, const FONTREC& font, int width, COLOUR colour);
  // Draws a text too wide for its room on two lines of a smaller type within
  // its own line's height, in a type no smaller than smallest; 0 (nothing
  // drawn) when they would be.
  int WrapInItsLine(PRINTDEVICE& dev, const char* shown, const FONTREC& font, int width, COLOUR colour, int smallest);
  // The two lines of shown broken at a blank, at the largest type down to
  // smallest that fits width and lineHeight, from the given line tops.
  int DrawOnTwoLines(PRINTDEVICE& dev, const char* shown, const FONTREC& font, int width, const int tops[2],
                     int lineHeight, int smallest, COLOUR colour);
  int InList() const;

  int left = 0, top = 0, right = 0, bottom = 0;
  int widthChars = 0;
  int numeric = 0;
  int decimals = 2;
  int justification = kJustifyLeft;
  int fill = 0;
  int underline = 0, bold = 0, italic = 0;
  FONTREC font;
  COLOUR textColour = kBlack;
  COLOUR background = kWhite;
  char text[kCellTextMax + 1] = {};
  int tag = 0;
  // A list text (a name) that should rather be set smaller, or on two lines
  // within its line, than be cut at its column's edge.
  int wholeText = 0;
  // A list text (a totals line's label) that may run on over the cells to
  // its right where they are empty on its line, as a heading does.
  int runsOn = 0;
  // A figure already written as its worksheet column shows it on screen
  // (decimals, separators): printed as it stands, never reformed, so every
  // row of the column reads alike.
  int asShown = 0;
  PAGEPART* part = nullptr;
  PRINTJOB* job = nullptr;
};
