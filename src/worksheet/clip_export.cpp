// The block export of a whole sheet with its workup chains for long runs
// (the archive backup): the bytes ExportBlockTo writes, with the workup
// sheets that followed links need set up once for each place they take
// (the sheet above, the kind, and which of a row's links) and reopened on
// every chain met there, instead of a new sheet object built for every link.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "worksheet/cell_text.h"
#include "worksheet/clip_internal.h"
#include "worksheet/formula_services.h"
#include "worksheet/ws.h"

namespace {

// The sheet a chain is opened under, its kind, and which of the row's
// followed links it is (a row's chains are open together).
using PLACE = std::tuple<WS*, int, int>;

class CHILDREN {
 public:
  ~CHILDREN() {
    // Chains before the sheets above them, as they were opened.
    for (auto it = Kept.rbegin(); it != Kept.rend(); ++it)
      if (it->second)
        while (it->second->OpenCount > 0) it->second->Close();
  }
  // A closed workup sheet of the kind under parent, attached to the chain
  // at record; null where no such sheet can be made.
  WS* At(const PLACE& place, int kind, WS& parent, std::string_view linkText, int record) {
    std::unique_ptr<WS>& kept = Kept[place];
    // A sheet that met damage is not used again: a new one starts sound.
    if (kept && (kept->Dead() || kept->OpenCount > 0)) kept.reset();
    if (!kept) {
      kept.reset(FormulaServices().NewWorkup(kind, parent, std::string(linkText), 0, 0));
      if (!kept) return nullptr;
    } else {
      kept->AttachToParent(&parent, record, parent.CurrentRow, parent.CurrentColumn);
    }
    kept->HeaderRecord = record;
    return kept.get();
  }

 private:
  std::map<PLACE, std::unique_ptr<WS>> Kept;
};

// The rows go out through one buffer handed to the file in large pieces:
// the bytes and their order are those of a write per row.
constexpr size_t kExportFlushBytes = 64 * 1024;

class EXPORTOUT {
 public:
  explicit EXPORTOUT(RECFILE& file)
      : File(file), Bytes(std::make_unique_for_overwrite<char[]>(kExportFlushBytes)), Size(kExportFlushBytes) {}
  ~EXPORTOUT() { Flush(); }
  // Room for n bytes at the end of what is held; Commit keeps what was
  // written there.
  char* Room(size_t n) {
    if (Used + n > Size) {
      Flush();
      if (n > Size) {
        Bytes = std::make_unique_for_overwrite<char[]>(n);
        Size = n;
      }
    }
    return Bytes.get() + Used;
  }
  void Commit(const char* end) { Used = static_cast<size_t>(end - Bytes.get()); }
  void Append(const char* text, size_t n) {
    std::memcpy(Room(n), text, n);
    Used += n;
  }
  // 0 once a piece could not be written.
  int Ok() const { return Good; }
  int EndRow() {
    if (Used >= kExportFlushBytes / 2) Flush();
    return Good;
  }
  int Flush() {
    if (Good && Used) Good = File.WriteBytes(Bytes.get(), Used);
    Used = 0;
    return Good;
  }

 private:
  RECFILE& File;
  std::unique_ptr<char[]> Bytes;
  size_t Size = 0, Used = 0;
  int Good = 1;
};

// A cell as the row line holds it, written at p (room for limit + 3
// bytes): its shown text (up to its NUL, at most limit bytes) without
// double quotes, line breaks made blanks. The bytes are copied while the
// end is found; only a text holding one of those three is gone over again.
// Returns the end of what was written.
inline char* PutCleanCell(char* p, const char* cell, size_t limit) {
  *p++ = '"';
  size_t n = 0;
  bool plain = true;
  for (; n < limit; ++n) {
    const char c = cell[n];
    if (c == '\0') break;
    p[n] = c;
    if (c == '"' || c == '\r' || c == '\n') plain = false;
  }
  if (!plain) {
    size_t kept = 0;
    for (size_t i = 0; i < n; ++i) {
      const char c = p[i];
      if (c == '"') continue;
      p[kept++] = c == '\r' || c == '\n' ? ' ' : c;
    }
    n = kept;
  }
  p += n;
  *p++ = '"';
  *p++ = ',';
  return p;
}

void AppendCleanCell(EXPORTOUT& out, const char* cell, size_t limit) {
  out.Commit(PutCleanCell(out.Room(limit + 3), cell, limit));
}

// A chain's block header, "%d,%f" CR LF of its rows and factor, as the
// formatter writes it. Thousands of chains carry a whole factor (mostly 1):
// those are written digit by digit; any other goes through the formatter.
void AppendChainHeader(EXPORTOUT& out, int rows, double factor) {
  if (factor == std::trunc(factor) && std::fabs(factor) < 1e15 && !(factor == 0 && std::signbit(factor))) {
    char text[64];
    char* p = std::to_chars(text, text + 16, rows).ptr;
    *p++ = ',';
    p = std::to_chars(p, p + 20, static_cast<long long>(factor)).ptr;
    std::memcpy(p, ".000000\r\n", 9);
    out.Append(text, static_cast<size_t>(p + 9 - text));
    return;
  }
  // Cut to the buffer as the block export cuts it.
  char header[80];
  plat::FormatC(header, sizeof header, "%d,%f\r\n", rows, factor);
  out.Append(header, std::strlen(header));
}

// Where a column's cell lies in the sheet's record buffer (-1: outside it,
// read as empty) and how many of its bytes can show.
struct CELLPLACE {
  int Column;
  long Offset;
  size_t Limit;
};

// The columns a row line holds.
void ChooseCells(WS& ws, int c1, int c2, int allColumns, std::vector<CELLPLACE>& places) {
  places.clear();
  for (int c = c1; c <= c2; c++) {
    if (ws.Parms.hide[c] && !allColumns) continue;
    const int width = ws.Parms.width[c];
    places.push_back({c, -1L, width > 0 ? static_cast<size_t>(width - 1) : 0});
  }
}

// Each cell's place: CellPtr's answer as an offset from the buffer's start,
// which stays put while the sheet is not reopened; taken again after every
// followed link all the same.
void PlaceCells(WS& ws, std::vector<CELLPLACE>& places) {
  const char* base = ws.CellPtr(0);
  for (CELLPLACE& place : places) {
    const long offset = std::max<long>(ws.Parms.start[place.Column] - 1, 0);
    place.Offset = base && ws.CellPtr(place.Column) == base + offset ? offset : -1L;
  }
}

int WriteRowsKept(WS& ws, int c1, int c2, int r1, int r2, EXPORTOUT& out, int allColumns, int depth, CHILDREN& kept);

// WS::WriteRows, step for step, with the children taken from kept. The row
// is gone to again before a cell only when something may have moved the
// sheet: following a link (the child's open, a value's evaluation) or a
// status line; otherwise that call would return at once.
class ROWSWRITER {
 public:
  ROWSWRITER(WS& ws, int c1, int c2, EXPORTOUT& out, int allColumns, int depth, CHILDREN& kept)
      : Ws(ws), Out(out), AllColumns(allColumns), Depth(depth), Kept(kept) {
    ChooseCells(ws, std::max(c1, 1), std::min(c2, ws.Parms.Columns()), allColumns, Places);
    PlaceCells(ws, Places);
    for (const CELLPLACE& place : Places) LineRoom += place.Limit + 3;
  }

  int Run(int r1, int r2) {
    int ok = 1;
    for (int r = r1; r <= r2 && ok; r++) {
      Services().Yield();
      if (!Ws.GotoRow(r) || Ws.CurrentRow != r) break;
      if (Ws.Parms.recordLength != PlacedLength) {
        PlaceCells(Ws, Places);
        PlacedLength = Ws.Parms.recordLength;
      }
      const bool moved = ShowProgress(r);
      Children.clear();
      WriteLine(r, moved);
      ok = Out.EndRow();
      ok = WriteChildren(ok);
      Ws.GotoRow(r);
    }
    return ok && Out.Ok();
  }

 private:
  // The row's number on the status line, when the sheet shows progress.
  bool ShowProgress(int r) {
    if (!Ws.ImportProgress) return false;
    char text[40];
    std::snprintf(text, sizeof text, "%d", r);
    Services().StatusLine(3, text);
    return true;
  }

  // The plain cells go straight to the buffer, with room for the whole
  // line taken once; what a link needs is written through the buffer's
  // own calls, after what is there was kept.
  void WriteLine(int r, bool moved) {
    const char* base = Ws.CellPtr(0);
    char* at = Out.Room(LineRoom);
    for (size_t k = 0; k < Places.size(); ++k) {
      if (moved) {
        Ws.GotoRow(r);
        PlaceCells(Ws, Places);
        PlacedLength = Ws.Parms.recordLength;
        base = Ws.CellPtr(0);
        moved = false;
      }
      // The cell as cells::Text gives it, read in place.
      const char* cell = Places[k].Offset >= 0 ? base + Places[k].Offset : "";
      const size_t limit = Places[k].Limit;
      if (limit == 0 || !cells::IsLink(cell)) {
        at = PutCleanCell(at, cell, limit);
        continue;
      }
      Out.Commit(at);
      moved = true;
      WriteLinkCell(r, Places[k].Column, std::string(cell, strnlen(cell, limit)));
      at = Out.Room(LineRoom);
    }
    *at++ = '\r';
    *at++ = '\n';
    Out.Commit(at);
  }

  // A link cell: a schedule or data-file link as it is, a chain followed
  // (its block written after the row) or else its value.
  void WriteLinkCell(int r, int c, std::string text) {
    if (!cells::IsScheduleLink(text) && !cells::IsDataFileLink(text) && !FollowChain(r, c, text))
      text = FormatNumber(Ws.CellValue(r, c));
    AppendCleanCell(Out, text.data(), text.size());
  }

  bool FollowChain(int r, int c, const std::string& text) {
    if (!cells::IsChainLink(text) || !Ws.Project || !Ws.Project->FollowLinksOnExport() ||
        Depth >= WS::kLinkDepthLimit || !clipimpl::IsWorkupKind(Ws.Parms.workup[c]))
      return false;
    bool followed = false;
    const int kind = clipimpl::IsQuantityKind(Ws.Parms.workup[c]) ? WSK_QUANTITY : WSK_RATE;
    Ws.CurrentColumn = c;
    const int record = cells::ChainRecord(text);
    WS* child =
        Kept.At({&Ws, kind, static_cast<int>(Children.size())}, kind, Ws, std::string_view(text).substr(1), record);
    if (child && record >= 3 && child->Open(RF_READ)) {
      followed = true;
      Children.push_back(child);
    }
    Ws.GotoRow(r);
    return followed;
  }

  // Each followed chain's block: its header line and its rows.
  int WriteChildren(int ok) {
    for (WS* child : Children) {
      if (ok) {
        AppendChainHeader(Out, child->Rows, child->Factor);
        ok = Out.EndRow();
        if (ok) ok = WriteRowsKept(*child, 1, child->Parms.Columns(), 1, child->Rows, Out, AllColumns, Depth + 1, Kept);
      }
      while (child->OpenCount > 0) child->Close();
    }
    return ok;
  }

  WS& Ws;
  EXPORTOUT& Out;
  const int AllColumns, Depth;
  CHILDREN& Kept;
  std::vector<CELLPLACE> Places;
  // The buffer is resized only with the record length.
  int PlacedLength = Ws.Parms.recordLength;
  // The most a row line of plain cells can take.
  size_t LineRoom = 2;
  std::vector<WS*> Children;
};

int WriteRowsKept(WS& ws, int c1, int c2, int r1, int r2, EXPORTOUT& out, int allColumns, int depth, CHILDREN& kept) {
  return ROWSWRITER(ws, c1, c2, out, allColumns, depth, kept).Run(r1, r2);
}

}  // namespace

int WS::ExportRowsTo(int c1, int c2, int r1, int r2, RECFILE& file) {
  if (!Open(RF_READ)) return 0;
  if (r2 == 0 || r2 > Rows) r2 = Rows;
  char header[80];
  plat::FormatC(header, sizeof header, "%d,%f\r\n", Rows, Factor);
  int ok = file.WriteBytes(header, std::strlen(header));
  if (ok && c2 >= c1) {
    CHILDREN kept;
    EXPORTOUT out(file);
    ok = WriteRowsKept(*this, c1, c2, r1, r2, out, ClipAllColumns, 0, kept);
    ok = out.Flush() && ok;
  }
  Close();
  return ok && file.WriteOk();
}
