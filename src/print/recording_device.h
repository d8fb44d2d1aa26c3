// A print device that draws nothing and writes down every call, with simple
// fixed font metrics, so that tests can check page geometry and drawing
// exactly and the benchmark can lay pages out without a printer.
#pragma once

#include <string>
#include <vector>

#include "print/print_device.h"

class RECORDINGDEVICE : public PRINTDEVICE {
 public:
  // Metrics of a font of height h device units (|h| used): text height |h|,
  // ascent 4/5 of it, external leading |h| / 10, every character |h| / 2 wide.
  RECORDINGDEVICE(int horzRes = 4800, int vertRes = 6600, int ppi = 600, int colours = 2);

  int HorzRes() const override { return horzRes; }
  int VertRes() const override { return vertRes; }
  int LogPixelsY() const override { return ppi; }
  int NumColours() const override { return colours; }
  const char* PaperName() const override { return "A4"; }

  int StartDoc(const char* docName) override;
  int EndDoc() override;
  int AbortDoc() override;
  int StartPage() override;
  int EndPage() override;
  void SelectFont(const FONTREC& font) override;
  FONTMETRICS Metrics() const override;
  int TextWidth(const char* text, int length) const override;
  int TextOut(int x, int y, const char* text, int length, COLOUR colour,
              double extraPerBlank) override;
  void FillRect(int left, int top, int right, int bottom, COLOUR colour) override;
  void RectFrame(int left, int top, int right, int bottom, int penWidth, COLOUR pen,
                 COLOUR fill) override;
  void Polyline(const int* xy, int points, int penWidth, COLOUR colour) override;

  // What was drawn, one line per call: "text x y <text>", "fill l t r b grey",
  // "frame l t r b pen", "line x0 y0 ...", "startdoc", "startpage", ...
  std::vector<std::string> log;
  bool recordText = true;   // benchmark turns the log off
  int pagesStarted = 0;
  int pagesEnded = 0;
  int docsStarted = 0;
  int docsEnded = 0;
  FONTREC font;             // last selected, in device units
  int horzRes, vertRes, ppi, colours;
};
