// Reading and writing the display and printer settings file.
#include "app/sysfile.h"

#include <cstring>
#include <string>

#include "base/recfile.h"
#include "platform/files.h"

namespace {

// Loads and saves the printer and display defaults as one sequential file of number lines, 60-byte
// font records and colour pairs. Nothing in the file labels an item, so Read and Write must keep
// exactly the same order. AtEnd lets Read accept files that stop early and fill in the rest.
// SYSFILE works on the caller's two records through pointers; its constructor fills them from the
// file, or creates the file when it cannot be opened.
void ReadFont(RECFILE& f, FONTREC& font) {
  uint8_t raw[plat::kFontRecordSize] = {};
  f.ReadFixed60(raw);
  font = plat::DecodeFontRecord(raw);
}

void WriteFont(RECFILE& f, const FONTREC& font) {
  auto raw = plat::EncodeFontRecord(font);
  f.WriteFixed60(raw.data());
}

// Whether nothing is left to read (a file may end after any item).
bool AtEnd(RECFILE& f) {
  int32_t here = f.Tell();
  int32_t size = f.GetSize();
  // Puts the position back in case GetSize moved it, since the next read goes on from here.
  f.Seek(here);
  return here >= size;
}

}  // namespace

void DefaultPrinterSettings(PRINTERDEFAULTS& p) { p = PRINTERDEFAULTS(); }

// SYSTEM::SyncPrinterDefaults applies this to the report copy alone: a 40 in the file is written
// back as 40, while reports use 25.
int ClampedShading(int shading) { return shading < 0 ? 0 : shading > 25 ? 25 : shading; }
int ClampedMargin(int margin) { return margin < 0 ? 0 : margin; }

SYSFILE::SYSFILE(const char* name, PRINTERDEFAULTS* p, VIDEODEFAULTS* v, int askWhenMissing)
    : printer(p), video(v) {
  std::snprintf(fileName, sizeof fileName, "%s", name ? name : "");
  if (!Read()) {
    if (askWhenMissing) {
      video->OpenVideoDefaults();
      OpenPrinterDefaults(*printer);
    }
    // Runs whatever the dialogs returned; with askWhenMissing 0 it stores the records as the
    // caller filled them.
    Write();
  }
}

int SYSFILE::Read() {
  RECFILE f;
  if (!f.Open(fileName, RF_READ)) return 0;
  for (int& n : ownNumbers) f.ReadIntLine(n);
  ReadFont(f, printer->generalFont);
  ReadFont(f, printer->detailedFont);
  int v = 0;
  f.ReadIntLine(v);
  printer->leftMargin = v;
  f.ReadIntLine(v);
  printer->boxedFormat = v;
  f.ReadIntLine(v);
  printer->boxShading = v;
  for (auto& font : video->fonts) font = FONTREC{};
  for (auto& c : video->colours) c = COLOURPAIR{};
  std::memset(video->placements, 0, sizeof video->placements);
  video->dialog = nullptr;
  for (auto& font : video->fonts) ReadFont(f, font);
  for (auto& c : video->colours) f.ReadColourPair(c);
  const bool shortFile = AtEnd(f);
  if (shortFile) {
    printer->includeShading = 1;
    printer->textIndent = 1;
  } else {
    f.ReadIntLine(v);
    printer->includeShading = v;
    f.ReadIntLine(v);
    printer->textIndent = v;
  }
  if (printer->textIndent == 0) printer->textIndent = 1;
  if (!shortFile) {
    for (auto& placement : video->placements)
      for (int32_t& n : placement) {
        int x = 0;
        f.ReadIntLine(x);
        n = x;
      }
  }
  // v still holds an earlier number; without this reset a file that ends here would give that
  // number as the top margin.
  v = 0;
  if (!AtEnd(f)) f.ReadIntLine(v);
  printer->topMargin = v;
  f.Close();
  return 1;
}

int SYSFILE::Write() {
  std::string temp = std::string(fileName) + ".tmp";
  RECFILE f;
  if (!f.Open(temp.c_str(), RF_CREATE)) return 0;
  int ok = 1;
  for (int n : ownNumbers) ok &= f.WriteIntLine(n);
  WriteFont(f, printer->generalFont);
  WriteFont(f, printer->detailedFont);
  ok &= f.WriteIntLine(printer->leftMargin);
  ok &= f.WriteIntLine(printer->boxedFormat);
  ok &= f.WriteIntLine(printer->boxShading);
  for (const auto& font : video->fonts) WriteFont(f, font);
  for (const auto& c : video->colours) f.WriteColourPair(c);
  ok &= f.WriteIntLine(printer->includeShading);
  ok &= f.WriteIntLine(printer->textIndent);
  for (const auto& placement : video->placements)
    for (int32_t n : placement) ok &= f.WriteIntLine(n);
  ok &= f.WriteIntLine(printer->topMargin);
  f.Flush();
  // The font and colour writes add nothing to ok, so only this check, made after the flush, can
  // report their failure.
  ok &= f.WriteOk();
  f.Close();
  if (!ok || !plat::RenameFile(temp, fileName)) {
    plat::DeleteFile(temp);
    return 0;
  }
  return 1;
}
