// The device a page is laid out for and drawn on: its page metrics, fonts
// and the few drawing operations the print engine uses. A printer (PDF or a
// CUPS queue), the page preview's window and the recording device of the
// tests all stand behind it, so pages are laid out with the same numbers
// whether they are printed or previewed.
#pragma once

#include "print/print_font.h"

struct FONTMETRICS {
  int height = 0;           // ascent + descent
  int ascent = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
};

class PRINTDEVICE {
 public:
  virtual ~PRINTDEVICE() = default;

  // Printable page in device units and the vertical resolution.
  virtual int HorzRes() const = 0;
  virtual int VertRes() const = 0;
  virtual int LogPixelsY() const = 0;
  virtual int NumColours() const = 0;
  virtual const char* PaperName() const { return ""; }
  // Copies of each page the device makes (the preview prints one).
  virtual int Copies() const { return 1; }
  virtual void SetCopies(int) {}

  // Document and pages; 1 success, 0 failure; StartDoc gives -1 when the
  // user cancelled (nothing is said).
  virtual int StartDoc(const char* docName) = 0;
  virtual int EndDoc() = 0;
  // Abandons the document: nothing of it is delivered.
  virtual int AbortDoc() { return EndDoc(); }
  // Why the last document failed, or "".
  virtual const char* LastError() const { return ""; }
  virtual int StartPage() = 0;
  virtual int EndPage() = 0;

  // The font's height is already in device units (see SelectFontRecord).
  virtual void SelectFont(const FONTREC& font) = 0;
  virtual FONTMETRICS Metrics() const = 0;
  virtual int TextWidth(const char* text, int length) const = 0;
  // Draws text with its top at y; extraPerBlank widens every blank.
  // Returns the advance.
  virtual int TextOut(int x, int y, const char* text, int length, COLOUR colour,
                      double extraPerBlank) = 0;
  virtual void FillRect(int left, int top, int right, int bottom, COLOUR colour) = 0;
  // penWidth 0 is the thinnest line the device draws.
  virtual void RectFrame(int left, int top, int right, int bottom, int penWidth, COLOUR pen,
                         COLOUR fill) = 0;
  virtual void Polyline(const int* xy, int points, int penWidth, COLOUR colour) = 0;
  virtual void DrawBitmap(int /*bitmapId*/, int /*left*/, int /*top*/, int /*width*/,
                          int /*height*/) {}
};

// Selects a copy of the record whose height is scaled from 96 ppi to the
// device's resolution times scale (truncated).
void SelectFontRecord(PRINTDEVICE& dev, const FONTREC& font, double scale);

// Text with style bytes 1..8: each byte m sets underline (bit 0 of m - 1),
// bold (bit 1: the record's weight + 300) and italic (bit 2) for what follows.
int StyledTextWidth(PRINTDEVICE& dev, const char* text, const FONTREC& font);
int DrawStyledText(PRINTDEVICE& dev, int x, int y, const char* text, const FONTREC& font,
                   COLOUR colour, double extraPerBlank);
