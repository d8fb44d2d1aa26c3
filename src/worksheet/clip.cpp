// Clip text out of a sheet: block exports with nested workup blocks, the
// whole-sheet export, the desktop clipboard in both directions and the copy
// of one cell through the clip file.
//
// Row line: '"' text '",' per non-hidden column, then CR LF. A cell that
// links to a workup chain is written as its link and followed, after the
// row line, by the chain as a nested block: "%d," (rows) "%f" (factor)
// CR LF, then the chain's rows. A link that cannot be followed this way is
// written as its value, so that a reader never waits for a block that is
// not there. Cell bytes that would break the line or the field (CR, LF and
// double quotes) are not written.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/paths.h"
#include "base/recfile.h"
#include "base/strings.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "worksheet/cell_text.h"
#include "worksheet/clip_internal.h"
#include "worksheet/clip_services.h"
#include "worksheet/formula_services.h"
#include "worksheet/ws.h"
#include "worksheet/ws_messages.h"

int ClipWholeRows = 0;

namespace {
RECORDINGCLIPSERVICES gDefaultClip;
CLIPSERVICES* gCurrentClip = &gDefaultClip;

std::string CleanCellText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '"') continue;
    out.push_back(c == '\r' || c == '\n' ? ' ' : c);
  }
  return out;
}
}  // namespace

CLIPSERVICES& ClipServices() { return *gCurrentClip; }
void SetClipServices(CLIPSERVICES* services) { gCurrentClip = services ? services : &gDefaultClip; }
RECORDINGCLIPSERVICES& DefaultClipServices() { return gDefaultClip; }

int WS::WriteRows(int c1, int c2, int r1, int r2, RECFILE& file, int allColumns, int depth) {
  int ok = 1;
  const int columns = Parms.Columns();
  c1 = std::max(c1, 1);
  c2 = std::min(c2, columns);
  for (int r = r1; r <= r2 && ok; r++) {
    Services().Yield();
    if (!GotoRow(r) || CurrentRow != r) break;
    if (ImportProgress) {
      char text[40];
      std::snprintf(text, sizeof text, "%d", r);
      Services().StatusLine(3, text);
    }
    // The chains this row's cells link to, opened before the row line is
    // written so that a link that cannot be followed goes out as its value.
    std::vector<std::unique_ptr<WS>> children;
    std::string line;
    for (int c = c1; c <= c2; c++) {
      if (Parms.hide[c] && !allColumns) continue;
      GotoRow(r);
      std::string text = cells::Text(*this, c);
      if (cells::IsLink(text) && !cells::IsScheduleLink(text) && !cells::IsDataFileLink(text)) {
        bool followed = false;
        if (cells::IsChainLink(text) && Project && Project->FollowLinksOnExport() && depth < kLinkDepthLimit &&
            clipimpl::IsWorkupKind(Parms.workup[c])) {
          const int kind = clipimpl::IsQuantityKind(Parms.workup[c]) ? WSK_QUANTITY : WSK_RATE;
          CurrentColumn = c;
          std::unique_ptr<WS> child(FormulaServices().NewWorkup(kind, *this, text.substr(1), 0, 0));
          if (child && cells::ChainRecord(text) >= 3) {
            child->HeaderRecord = cells::ChainRecord(text);
            if (child->Open(RF_READ)) {
              followed = true;
              children.push_back(std::move(child));
            }
          }
          GotoRow(r);
        }
        if (!followed) text = FormatNumber(CellValue(r, c));
      }
      line += '"';
      line += CleanCellText(text);
      line += "\",";
    }
    line += "\r\n";
    ok = file.WriteBytes(line.data(), line.size());
    for (auto& child : children) {
      if (ok) {
        char header[80];
        plat::FormatC(header, sizeof header, "%d,%f\r\n", child->Rows, child->Factor);
        ok = file.WriteBytes(header, std::strlen(header));
        if (ok) ok = child->WriteRows(1, child->Parms.Columns(), 1, child->Rows, file, allColumns, depth + 1);
      }
      while (child->OpenCount > 0) child->Close();
    }
    GotoRow(r);
  }
  return ok && file.WriteOk();
}

int WS::ExportBlock(int c1, int c2, int r1, int r2, const char* name) {
  RECFILE file;
  if (!name || !file.Open(name, RF_CREATE)) return 0;
  if (c2 < c1) {
    file.Close();
    return 1;
  }
  const int keptRow = CurrentRow;
  int ok = WriteRows(c1, c2, r1, std::min(r2, Rows), file, ClipAllColumns, 0);
  file.Flush();
  ok = ok && file.WriteOk();
  file.Close();
  if (keptRow >= 1) GotoRow(keptRow);
  return ok;
}

int WS::ExportBlockTo(int c1, int c2, int r1, int r2, RECFILE& file) {
  if (!Open(RF_READ)) return 0;
  if (r2 == 0 || r2 > Rows) r2 = Rows;
  char header[80];
  plat::FormatC(header, sizeof header, "%d,%f\r\n", Rows, Factor);
  int ok = file.WriteBytes(header, std::strlen(header));
  if (ok && c2 >= c1) ok = WriteRows(c1, c2, r1, r2, file, ClipAllColumns, 0);
  Close();
  return ok;
}

int WS::ExportToFile(int c1, int c2, int r1, int r2, const char* name) {
  if (!Open(RF_UPDATE)) return 0;
  if (r2 < 1) r2 = Rows;
  int ok = ExportBlock(c1, c2, r1, r2, name);
  Close();
  return ok;
}

int WS::CopyToClipboard() {
  if (!Window) return 0;
  int c1 = 0, c2 = 0, r1 = 0, r2 = 0;
  if (!Window->Selection(c1, c2, r1, r2)) {
    c1 = c2 = CurrentColumn;
    r1 = r2 = CurrentRow;
  }
  const int keptRow = CurrentRow, keptColumn = CurrentColumn;
  // The text grows as it is built: no size worked out in advance can be
  // overrun.
  std::string text;
  for (int r = r1; r <= r2; r++) {
    if (!GotoRow(r) || CurrentRow != r) break;
    for (int c = std::max(c1, 1); c <= c2 && c <= Parms.Columns(); c++) {
      if (Parms.hide[c]) continue;
      GotoRow(r);
      std::string cell = cells::Text(*this, c);
      if (cells::IsLink(cell)) {
        char number[64];
        plat::FormatC(number, sizeof number, "%f", CellValue(r, c));
        cell = number;
      }
      std::vector<char> stripped(cell.size() + 1);
      StripControlChars(cell.c_str(), stripped.data());
      for (const char* p = stripped.data(); *p; p++)
        if (*p != '\t' && *p != '\r' && *p != '\n') text.push_back(*p);
      text.push_back('\t');
    }
    text += "\r\n";
  }
  GotoRow(keptRow);
  CurrentColumn = keptColumn;
  if (!plat::CopyTextToClipboard(text)) {
    Services().Inform(wsmsg::kInsufficientMemory);
    return 0;
  }
  return 1;
}

// Clipboard text to clip text: tab separates fields, a line end ends a
// record. A double quote in the text would open a quoted run in the clip
// text and merge the cells after it, and import drops every double quote
// anyway: it is left out. A last line end adds no empty record.
std::string ClipTextFromClipboard(const std::string& text) {
  // Line ends at the end (some programs copy an empty last line too) add
  // no record: an empty one would wipe the first cell of the next row.
  size_t end = text.size();
  while (end >= 1 && (text[end - 1] == '\n' || text[end - 1] == '\r')) end -= 1;
  if (end == 0) return "";
  std::string out = "\"";
  for (size_t i = 0; i < end; i++) {
    char c = text[i];
    // A tab that ends a line ends its last field (as the program's own
    // copy writes it); it opens no empty field that would wipe a cell.
    if (c == '\t' && (i + 1 == end || text[i + 1] == '\r' || text[i + 1] == '\n'))
      continue;
    if (c == '\t')
      out += "\",\"";
    else if (c == '\n')
      out += "\"\r\n\"";
    else if (c == '\r' || c == '"')
      continue;
    else
      out.push_back(c);
  }
  out += "\"\r\n";
  return out;
}

int WS::PasteFromClipboard() {
  std::string text;
  if (plat::PasteTextFromClipboard(&text)) {
    std::string clip = ClipTextFromClipboard(text);
    RECFILE file;
    if (!file.Open(kClipFileName, RF_CREATE)) return 0;
    int ok = file.WriteBytes(clip.data(), clip.size());
    file.Close();
    if (!ok) return 0;
  }
  return Paste(kClipFileName, 1, 0);
}

void WS::CopyCell(int r1, int c1, int r2, int c2) {
  if (!Window || ReadOnly) return;
  Window->ClearCellSelection();
  if (!GotoRow(r1)) return;
  CurrentColumn = c1;
  Copy();
  if (!GotoRow(r2)) return;
  CurrentColumn = c2;
  ClearCell();
  CurrentColumn = c2;
  Paste(kClipFileName, 1, 0);
  Window->LoadEditBuffer();
}
