// Recording print device for tests and benchmarks.
#include "print/recording_device.h"

#include <cstdio>
#include <cstdlib>

// Stands in for a printer: document and page calls are counted and report success, text is
// measured from the selected font's height alone, and drawing calls turn into lines of log while
// recordText is set. SelectFont sets the font that Metrics, TextWidth and TextOut work from, so it
// has to come before them. The resolutions given here are only handed back by the getters; no
// drawing call is scaled or clipped to them.
RECORDINGDEVICE::RECORDINGDEVICE(int horzRes, int vertRes, int ppi, int colours)
    : horzRes(horzRes), vertRes(vertRes), ppi(ppi), colours(colours) {}

int RECORDINGDEVICE::StartDoc(const char* docName) {
  ++docsStarted;
  if (recordText) log.push_back(std::string("startdoc ") + docName);
  return 1;
}

int RECORDINGDEVICE::EndDoc() {
  ++docsEnded;
  if (recordText) log.push_back("enddoc");
  return 1;
}

// Counts in docsEnded just as EndDoc does, so an aborted document still balances docsStarted; only
// the log line tells the two apart.
int RECORDINGDEVICE::AbortDoc() {
  ++docsEnded;
  if (recordText) log.push_back("abortdoc");
  return 1;
}

int RECORDINGDEVICE::StartPage() {
  ++pagesStarted;
  if (recordText) log.push_back("startpage");
  return 1;
}

int RECORDINGDEVICE::EndPage() {
  ++pagesEnded;
  if (recordText) log.push_back("endpage");
  return 1;
}

void RECORDINGDEVICE::SelectFont(const FONTREC& f) { font = f; }

// All integer division: a height of -25 gives height 25, ascent 20, leading 2 and character width
// 12.
FONTMETRICS RECORDINGDEVICE::Metrics() const {
  int h = std::abs(font.height);
  FONTMETRICS m;
  m.height = h;
  m.ascent = h * 4 / 5;
  m.externalLeading = h / 10;
  m.aveCharWidth = h / 2;
  return m;
}

// Halves the height before multiplying, so the result is a whole multiple of aveCharWidth: 4
// characters at height 25 are 48 wide, not 50.
int RECORDINGDEVICE::TextWidth(const char*, int length) const {
  return length * (std::abs(font.height) / 2);
}

int RECORDINGDEVICE::TextOut(int x, int y, const char* text, int length, COLOUR,
                             double extraPerBlank) {
  int w = TextWidth(text, length);
  int blanks = 0;
  for (int i = 0; i < length; ++i)
    if (text[i] == ' ') ++blanks;
  // The extra is totalled before it is cut to whole units: three blanks at 0.5 add 1, where
  // cutting each one would add 0.
  w += static_cast<int>(blanks * extraPerBlank);
  if (recordText) {
    char head[64];
    std::snprintf(head, sizeof head, "text %d %d%s%s%s ", x, y, font.weight >= 700 ? " b" : "",
                  font.italic ? " i" : "", font.underline ? " u" : "");
    // Replaces the head made above, so spaced-out text logs its extra per blank in place of the
    // style marks.
    if (extraPerBlank > 0.0)
      std::snprintf(head, sizeof head, "text %d %d +%.1f ", x, y, extraPerBlank);
    log.push_back(head + std::string(text, static_cast<size_t>(length)));
  }
  return w;
}

void RECORDINGDEVICE::FillRect(int left, int top, int right, int bottom, COLOUR c) {
  if (!recordText) return;
  char buf[96];
  // Only the low byte of c.r is logged, so fills that share it look the same in the log.
  std::snprintf(buf, sizeof buf, "fill %d %d %d %d %d", left, top, right, bottom, c.r & 0xff);
  log.push_back(buf);
}

void RECORDINGDEVICE::RectFrame(int left, int top, int right, int bottom, int penWidth, COLOUR,
                                COLOUR fill) {
  if (!recordText) return;
  char buf[96];
  std::snprintf(buf, sizeof buf, "box %d %d %d %d pen %d fill %d", left, top, right, bottom,
                penWidth, fill.r & 0xff);
  log.push_back(buf);
}

void RECORDINGDEVICE::Polyline(const int* xy, int points, int penWidth, COLOUR) {
  if (!recordText) return;
  std::string s = "line pen ";
  s += std::to_string(penWidth);
  // xy holds x and y in turn, so it must have twice as many entries as points.
  for (int i = 0; i < points * 2; ++i) {
    s += ' ';
    s += std::to_string(xy[i]);
  }
  log.push_back(s);
}
