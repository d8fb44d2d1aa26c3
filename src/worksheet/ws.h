// WS: one worksheet, its data file or workup chain, its column parameters,
// its current row with the record buffer, its column totals and its place
// among parent and child sheets. Every worksheet kind derives from it; a
// kind's constructor fills the WSDEF and the file names, then calls Init.
//
// A sheet is used headless (generation, transfer, printing, formulas) or
// shown in a window. Open calls nest; only the outermost Close writes the
// header and view records. Rows are walked by their links; cells are
// fixed-width NUL-terminated texts inside the record buffer.
//
// Preconditions: a chain's parent must stay open and alive while the chain
// is open; the project and window interfaces given to a sheet must outlive
// it (or be cleared first).
//
// Where WS's members are defined:
//   ws.cpp             set-up, record lengths, opening and closing, the
//                      header and view records, file names, fatal ends, log
//   ws_window.cpp      the sheet in a window, parameter dialog, pick window
//   ws_rows.cpp        row walking and the row cache, PeekCell, reading and
//                      writing records, insert/append/delete, section
//                      renumbering, the filter, the swap, record limits
//   ws_append.cpp      many rows appended as one operation
//   clip_export.cpp    the block export of a whole sheet for long runs
//   ws_cells.cpp       standard columns, reading and writing cells with their
//                      totals, typed entries, finding texts, list builders,
//                      Recalculate, SetCellText/SetCellValue/EnterWindowText
//   formula.cpp        the formula language: reference expansion, column
//                      formulas, FormatForColumn
//   formula_numbers.cpp  CellPtr, CellValue, number texts, the kept,
//                      written and staged readers, ShownValue (the shared
//                      inline readers in formula_numbers.h)
//   formula_compiled.cpp  column formulas read once per pass
//                      (COMPILEDFORMULA)
//   functions.cpp      "@" functions (EvaluateFunction) and category totals
//   directives.cpp     the "^" directive form and the column work blocks
//   links.cpp          the values of link cells, stored totals
//   recalc.cpp         RecalcRange and the column totals; the pass's state
//                      is a RECALCSTATE (recalc_state.h), member Pass
//   children.cpp       workup chains opened from cells, open children, a
//                      link's refresh (RefreshLinkedCell) in its phases
//   refresh_reads.cpp  what a link's refresh reads, and what keeps one from
//                      being spared (refresh_reads.h)
//   sort.cpp, billitem.cpp, ws_print.cpp   worksheet-kind operations
//   clip.cpp, clip_push.cpp, block.cpp     clip text out, quantity push,
//                                          block editing and paste
//   backup.cpp         backup, restore, optimise, end of editing
//   chaincheck.cpp     the data-file check and repair
// Cell texts and link forms are named in cell_text.h.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/colour.h"
#include "platform/files.h"
#include "platform/mapped_file.h"
#include "worksheet/cell_text.h"
#include "worksheet/datafile.h"
#include "worksheet/parms.h"
#include "worksheet/recalc_state.h"
#include "worksheet/short_bytes.h"
#include "worksheet/ws_services.h"

class RECFILE;
namespace refresh {
struct REFRESHREADS;
}

// Worksheet kinds.
enum WSKIND : int16_t {
  WSK_NONE = 0,
  WSK_GENERIC = 1,       // schedule list, generic worksheet, subcontractor details
  WSK_ESTIMATE = 2,
  WSK_QUANTITY = 3,      // quantity workup sheet (a chain)
  WSK_RATE = 4,          // rate workup sheet (a chain)
  WSK_RESOURCES = 5,
  WSK_CODELIST = 6,      // section code list
  WSK_SCHEDULE = 7,
  WSK_SUBCONTRACTS = 8,
  WSK_VETTING = 9,       // vetting sheet, subcontractor details list
  WSK_BQRATE = 10,       // bill-item rate workup sheet (a chain)
  WSK_JOBLIST = 11,
  WSK_RESOURCESELECT = 12,
  WSK_AREA = 13,
  WSK_ALTCODELIST = 16,
};

// The worksheet definition record a kind's constructor fills.
struct WSDEF {
  int16_t Slot = 1;     // 0 to 9 for a child sheet
  int16_t Kind = 0;
  int16_t Section = 0;  // estimate sheets
  // Window geometry: left and top in characters, first and last column
  // shown, height in lines (Init presets 10, 0, 1, N - 1, 20).
  int16_t Left = 10;
  int16_t Top = 0;
  int16_t FirstColumn = 1;
  int16_t LastColumn = 1;
  int16_t Lines = 20;
  int16_t Flag1 = 0;
  int16_t Flag2 = 0;
  char Title[80] = {};
  char Menu[40] = {};
  const COLOURPAIR* Colours = nullptr;
  const void* Font = nullptr;  // a 60-byte font record of the display settings
  int32_t Spare = 0;
};

// One row of the kinds table. Name patterns: P the project folder, J the
// job code, S the project's schedules folder; the rest is literal.
struct WSKINDINFO {
  int16_t Kind;
  const char* Class;
  const char* DataFile;   // how the kind names its data file
  const char* ParmsFile;  // and its parameter file
  const char* Title;
  const char* Menu;
  int16_t DisplaySlot;    // -1: set by the kind
};
extern const WSKINDINFO WsKinds[];
extern const int WsKindCount;
// The table row of a class name ("EWS", "QWUS", ...), or null.
const WSKINDINFO* FindWsKind(const char* className);

class WS {
 public:
  static constexpr int kMaxRecords = 100000;
  static constexpr int kChildSlots = 10;
  static constexpr int kFilterSize = 51;  // 50 characters and NUL
  static constexpr int kCacheSpare = 2000;
  static constexpr int kCacheMinSpare = 64;
  static constexpr int kLinkDepthLimit = 32;  // link-following gives up deeper

  WS();
  // A sheet whose parameters start as a copy of parms: Init, finding that
  // block is still the kind's master, takes it without a second copy.
  explicit WS(const PARMS* parms);
  virtual ~WS();
  WS(const WS&) = delete;
  WS& operator=(const WS&) = delete;

  // ---- the two virtual operations ----
  virtual void Recalculate();
  virtual void Rebuild() {}

  // ---- set-up, opening and closing ----
  // Fills the WSDEF and the file names as a kind's constructor does (a
  // convenience for the kinds and for headless users).
  void Define(WSPROJECT* project, int kind, const char* dataFile, const char* parmsFile,
              const char* title);
  int Init();
  // Makes this sheet a workup chain of parent, whose header record is
  // headerRecord (0: a new chain, created at the first Open). The parent
  // must be open. Call after Init.
  void AttachToParent(WS* parent, int headerRecord, int parentRow, int parentColumn);
  // Raises the record length to the project's record length for its data
  // files when that is larger (the kinds that ws_services.h names call it
  // after Init).
  void UseProjectRecordLength();
  // The record length of the data file: the file's own when it was written
  // at another sound length, else the computed one (see datafile.h).
  int DataFileRecordLength();
  int Open(uint8_t mode);
  // Open of a master whose file is to be made new at host, the host path
  // plat::ClearFileName just gave for DataFileName: the name is not looked
  // up again, the file is made there and kept open (no second open, the
  // write lock taken on it). When it cannot be made there (someone made the
  // name since), the open goes the ordinary way.
  int OpenNew(uint8_t mode, const std::string& host);
  int Close();
  // Close without the data file's sync, for a caller that makes the file
  // durable on its own (the header is written first, as by Close): returns
  // a descriptor of the data file, the caller's to sync and close
  // (plat::SyncAndClose). -1 when there is none to hand over (not the
  // outermost close of a writable master, or no descriptor to spare): the
  // close then did all that Close does, sync included. With mapping given,
  // a descriptor handed over comes with the file's mapping, left for the
  // caller to drop (plat::MappedFile::UnmapRegion) where it costs the run
  // less.
  int CloseLeavingSync(plat::MappedRegion* mapping = nullptr);
  int CanOpen(int mode);
  int CreateDataFile();
  char* KindName(char* buffer, size_t size);
  // "Cannot continue - File in use" with the file's name, unless the last
  // open was refused for damage it has reported already. An open the disk
  // refused (full, read-only, a size limit) says that the file cannot be
  // written, and why, instead: it is not in use.
  void ShowFileInUse();
  int OpenReported = 0;  // the last Open's refusal was shown by it
  int OpenError = 0;     // errno of the last Open's failed create or write, else 0
  void ShowUnavailable();
  long DataFileSize();
  void DeleteDataFile();
  int RemoveDataFileIfClosed();
  const char* MakeUniqueDataFileName();
  void ColumnNamesList(char* buffer, int stride);
  // Window use: the sheet in a worksheet window, the parameter dialog, the
  // pick window and the edit log.
  void OpenWindow(const WSDEF* wsdef, int slot, int show);
  void EditParameters(int choice);
  int SelectFirstItem(int startRow, int* first, int* last);
  void OnItemPicked();
  void WriteLog(const char* text, int lineEnd);  // what the window's TraceLine does
  void AfterOpenHook() {}
  void AfterCloseHook() {}
  int IsMaster() const { return Parent == nullptr; }
  WS* Master();  // the sheet that owns the file
  // 1 when record h of the master file can be a chain header: inside the
  // file, not quoted, its view record too, head and tail inside the file.
  int CheckChainHeader(int h);

  // ---- rows ----
  int FirstRow();
  int LastRow();
  int NextRow();
  int PrevRow();
  int GotoRow(int row);
  // The text of a cell of any row, read without moving the current row (the
  // row cache finds the record; the current row's unwritten edits are seen).
  // Unlike GotoRow it reads the row asked for even when a filter hides it.
  std::string PeekCell(int row, int column);
  // PeekCell's read of a whole row: 2 when the row is the loaded current row
  // (read its cells with CurrentCellView), 1 when record points at its record (in
  // the mapping, or read into bytes), 0 when every cell of it reads empty.
  // PeekedCell bounds a cell of such a record.
  int PeekRow(int row, std::vector<char>& bytes, const char*& record);
  std::string_view PeekedCell(const char* record, int column);
  // A cell of a row image (its cells laid out as in Buffer(), size bytes of a
  // whole record) as PeekedCell would bound it once the image is written.
  std::string_view ImageCellView(const char* image, size_t size, int column);
  int LoadRow(int record, int row);
  int ReadRecord();
  int WriteRecord();
  void ClearRecordBuffer();
  int ReadLinks(int& previous, int& next);
  int WriteLinks(int previous, int next);
  int WriteHeader();
  int Flush();
  // The factor the view record carries (0 is 1). One the record cannot
  // hold is refused, with the message: every header write after it would
  // be refused, and rows added meanwhile would reach the file without the
  // count that names them.
  int SetFactor(double factor);
  // Held across an import or paste: the rows added write the headers of
  // the sheets they count in once, when the outermost hold ends, rather
  // than once per row. A kill meanwhile leaves counts the check repairs.
  class HEADERHOLD {
   public:
    // lookAtEnd: the file's true end is looked at once, here, rather than
    // at every row added (an import's many rows).
    explicit HEADERHOLD(WS& sheet, bool lookAtEnd = false);
    ~HEADERHOLD();
    HEADERHOLD(const HEADERHOLD&) = delete;
    HEADERHOLD& operator=(const HEADERHOLD&) = delete;

   private:
    WS* master_;
    bool lookAtEnd_;
  };
  // The header changed: written now, or when the hold in force ends.
  void HeaderChanged();
  // Makes what the file holds durable (at close, before a copy is taken,
  // at the end of an import or paste). 1 synced or nothing to sync.
  int SyncFile();
  // Starts writing what the file holds to the disk without waiting, so that
  // a later SyncFile waits for less. Durability is still SyncFile's.
  void StartWriteback();
  // Writes made to a data file by the sheets of this process, counted per
  // file; a cache of a file's rows compares it to see whether they changed.
  static uint64_t WritesTo(const plat::FileId& file);
  int InsertRow();
  int AddRecord();
  // Appends rows after the last as one operation, with the bytes, messages
  // and refusals of as many AddRecord calls on a buffer holding each row in
  // turn: rows holds whole record buffers of Parms.recordLength bytes each.
  // The current row's edits are written first; afterwards the last new row
  // is current and loaded. Defined in ws_append.cpp.
  int AppendRows(const std::vector<char>& rows);
  int DeleteRow();
  int RenameSectionsForInsert();
  int RenameSectionsForDelete();
  void SetFilter(const char* pattern, int firstColumn, int lastColumn);
  void ClearFilter();
  int RowFailsFilter();
  int SwapRecords(int a, int b);
  int ShowMaxRecords();
  int WarnNearMaxRecords();

  // ---- cells and totals ----
  void FindStandardColumns();
  int FindColumn(const char* name);
  char* GetCellText(char* buffer, int row, int column);  // buffer of the column's width
  char* CellDisplayText(int column);
  void SetCell(int row, int column, const char* text);
  void SetCellNumber(int row, int column, double value);
  // SetCell of a recalculated cell of the loaded row, without the row's
  // write (the pass writes the row once): false, and nothing done, for a
  // case that SetCell itself must take. old: the cell as it is now
  // (CurrentCellView(column)), which a formula may have written meanwhile.
  bool WriteRecalculatedCell(int row, int column, std::string_view text, std::string_view old);
  // The same, for a pass that knows more of its text. whole, when given:
  // text is the whole number text of *whole (nothing cut to fit), so where
  // that text is exact its value need not be read from it.
  bool WriteRecalculatedCell(int row, int column, std::string_view text, std::string_view old, const double* whole);
  // CellValue(row, column) of the loaded row's cell that now holds text.
  // open, when given: whether a workup of the cell is open (-1 not yet
  // known, then noted), for a caller that asks twice with nothing between.
  double WrittenCellValue(int row, int column, std::string_view text, int* open = nullptr);
  // WrittenCellValue where the text alone tells it (a plain number of the
  // loaded row, no workup of the cell open), whatever the cell holds now:
  // false, and nothing changed, for the others.
  // whole: as WriteRecalculatedCell's.
  bool WrittenPlainValue(int row, int column, std::string_view text, int* open, double& value,
                         const double* whole = nullptr);
  // -WrittenCellValue(old) + WrittenCellValue(text), both read as above from
  // the texts alone, before text is written over old; false when either
  // needs more (the old value's error state and keeping may then be done,
  // as asking it again would do them).
  // whole: as WriteRecalculatedCell's.
  bool WrittenChange(int row, int column, std::string_view old, std::string_view text, double& change,
                     const double* whole = nullptr);
  // WrittenChange for a caller that has found the number paths on, the row
  // the loaded one and the column in range.
  bool LoadedRowChange(int column, std::string_view old, std::string_view text, double& change, const double* whole);
  void EnterCellText(const char* text);
  void ClearCell();
  double ColumnTotal(int column);
  void SetColumnTotal(int column, double value);
  const char* FindText(const char* text, int r1, int r2, int c1, int c2, int direction);
  int PairList(std::string& out, int a, int b, int stride, char* slots = nullptr);
  char* ColumnValueList(int a, int b, int stride, int* count);
  void LogEdit(const char* text, int lineEnd);

  // ---- fatal conditions ----
  // Shows the corruption message and ends the program (see ws_services.h).
  void CorruptionExit(const char* what);
  // Ends the program after a fatal condition whose message was shown: closes
  // every other open sheet, leaves this sheet's file untouched.
  void FatalExit();
  int Dead() const { return DeadFlag; }

  // ---- formula engine: declared by the formula files ----
  // The loaded row's cell in the record buffer, for a caller that may write
  // it (a row only viewed is copied into the buffer first).
  char* CellPtr(int column);
  // The loaded row's cell for a caller that only reads: where the row lies
  // in the file's mapping while it is only viewed, else in the buffer. Valid
  // until the next row move, the next write into the buffer (CellPtr,
  // Buffer, ClearRecordBuffer), or the close of the sheet, whichever comes
  // first; never held across one of them. A view shows the bytes the file
  // holds: nothing of this process writes a viewed record's cells without
  // taking the copy first (the debug build asserts it).
  const char* CellBytes(int column) {
#ifdef NDEBUG
    // A cell of the viewed row where it was found (ViewedCells' first
    // case), without a call: readers ask for every cell of every row.
    if (ViewedRecord && column >= 1 && column <= Parms.Columns() && ViewedMap->View(0, 0) == ViewedBase) {
      const int offset = Parms.start[column] > 1 ? Parms.start[column] - 1 : 0;
      const int width = Parms.width[column] > 1 ? Parms.width[column] : 1;
      if (offset + width <= RecordLength() - datafile::kOverhead) return ViewedAt + offset;
    }
#endif
    return CellBytesLookedUp(column);
  }
  const char* CellBytesLookedUp(int column);
  // The loaded row's text of a column as cells::Text gives it, without a
  // copy; its lifetime is CellBytes'. Inline: readers ask it of every row.
  std::string_view CurrentCellView(int column) {
    if (column < 1 || column > Parms.Columns()) return std::string_view();
    const int width = Parms.width[column];
    const size_t most = width > 0 ? static_cast<size_t>(width - 1) : 0;
    const size_t offset = Parms.start[column] > 1 ? static_cast<size_t>(Parms.start[column] - 1) : 0;
    if (!ViewedRecord) {
      // A row in the buffer (one written, or read so), where CellPtr finds
      // its cell, without the calls: recalculation reads the cells of each
      // row it has just written many times over.
      if (offset + static_cast<size_t>(width > 1 ? width : 1) <= RecordBytes.size()) {
        const char* p = RecordBytes.data() + offset;
        return std::string_view(
            p, most <= 16 && offset + 16 <= RecordBytes.size() ? ShortLength(p, most) : strnlen(p, most));
      }
    }
#ifdef NDEBUG
    // CellBytes' case of a viewed cell; the record's link fields follow its
    // cells, so two words read from any cell stay within the record.
    else if (ViewedMap->View(0, 0) == ViewedBase &&
             static_cast<int>(offset) + (width > 1 ? width : 1) <= RecordLength() - datafile::kOverhead) {
      const char* p = ViewedAt + offset;
      return std::string_view(p, most <= 16 ? ShortLength(p, most) : strnlen(p, most));
    }
#endif
    const char* p = CellBytes(column);
    return std::string_view(p, strnlen(p, most));
  }
  // Where CurrentCellView finds the loaded row's cells without a look-up,
  // for a reader of many of them: the first cell's byte, with how far the
  // cells reach (a cell within them is CurrentCellView's) and how many bytes
  // from there may be read. Null when CurrentCellView would look them up.
  const char* LoadedCells(size_t& cells, size_t& readable) const {
    if (!ViewedRecord) {
      cells = readable = RecordBytes.size();
      return RecordBytes.data();
    }
#ifdef NDEBUG
    // The record's link fields follow its cells.
    if (ViewedMap->View(0, 0) == ViewedBase && RecordLength() > datafile::kOverhead) {
      cells = static_cast<size_t>(RecordLength() - datafile::kOverhead);
      readable = static_cast<size_t>(RecordLength() - 1);
      return ViewedAt;
    }
#endif
    return nullptr;
  }
  // strnlen(p, most) for most <= 16 where 16 bytes at p can be read: the
  // first NUL of each word found at once.
  static size_t ShortLength(const char* p, size_t most) {
    if constexpr (std::endian::native != std::endian::little) return strnlen(p, most);
    uint64_t w;
    std::memcpy(&w, p, 8);
    size_t length = 8;
    if (const uint64_t zero = ZeroBytes(w)) {
      length = static_cast<size_t>(std::countr_zero(zero)) / 8;
    } else if (most > 8) {
      std::memcpy(&w, p + 8, 8);
      const uint64_t more = ZeroBytes(w);
      length = more ? 8 + static_cast<size_t>(std::countr_zero(more)) / 8 : 16;
    }
    return length < most ? length : most;
  }
  // The top bit of each NUL byte of w set, of no other.
  static uint64_t ZeroBytes(uint64_t w) {
    return ~(((w & 0x7F7F7F7F7F7F7F7FULL) + 0x7F7F7F7F7F7F7F7FULL) | w) & 0x8080808080808080ULL;
  }
  // The viewed row's cells where they lie in the mapping, while it has not
  // moved; null otherwise (CurrentCellView's case of a viewed cell).
  const char* ViewedCellsInPlace() const {
    return ViewedRecord && ViewedMap->View(0, 0) == ViewedBase ? ViewedAt : nullptr;
  }
  // cells::IsLink(CurrentCellView(column)), from the cell's first byte.
  // Inline: a recalculation asks it of every cell.
  bool CurrentCellIsLink(int column) {
    if (column < 1 || column > Parms.Columns() || Parms.width[column] < 2) return false;
    const size_t offset = Parms.start[column] > 1 ? static_cast<size_t>(Parms.start[column] - 1) : 0;
    const char* p = !ViewedRecord && offset + static_cast<size_t>(Parms.width[column]) <= RecordBytes.size()
                        ? RecordBytes.data() + offset
                        : CellBytes(column);
    return cells::IsLink(p);
  }
  // The value of a cell as its column shows it (links read their sheet).
  // Reads the row without moving the sheet to it.
  double CellValue(int row, int column);
  // CellValue(row, column) of a row image not yet in the file (size bytes,
  // as ImageCellView's) that is to become that row: the value the row will
  // give once written. False when that needs more than the row's own cells
  // (a link, a reference, an open workup): then ask CellValue after the write.
  bool StagedCellValue(const char* image, size_t size, int row, int column, double& value);
  // A number as its column shows it (its rounding, width and "OVF"), as
  // CellValue gives a cell's; row as FormatForColumn's. unit, when given, is
  // the row's UNIT text (for a row not in the file).
  double ShownValue(double value, int column, int row = 0, const std::string_view* unit = nullptr);
  // ShownValue(ReadDecimalPrefix(text)) of a plain number text that needs no
  // rounding and fits its column: the number read; false for the others.
  bool PlainShownValue(std::string_view text, int column, double& value);
  // ShownValue on the numbers, where they are exact; false for the text way.
  bool QuickShownValue(double value, bool formatted, int column, int row, double& shown,
                       const std::string_view* unit = nullptr);
  // Column formulas and links of a block; formula writes never re-enter it.
  void RecalcRange(int r1, int r2, int c1, int c2);
  void RecomputeColumnTotal(int column);
  // RecomputeColumnTotal for each of the columns, reading each row once.
  void RecomputeColumnTotals(int c1, int c2);
  void AddToColumnTotal(int column, double delta);  // climbs the parents
  // text needs room for max(strlen(text), 31) + 1 bytes.
  char* FormatForColumn(char* text, int column, int commas);
  // row: the row whose UNIT gives a quantity its decimals; 0 the current row.
  // unit, when given, stands for that row's UNIT text.
  std::string FormatForColumn(const std::string& text, int column, int commas, int row = 0,
                              const std::string_view* unit = nullptr);
  void SetCellText(const char* text, int row, int column);
  void SetCellValue(double value, int row, int column);
  void EnterWindowText(const char* editBuffer);
  // marker "{" braces, "[" substrings, "@" function calls; bounded.
  void ExpandReferences(char marker, std::string& text, int column, int row);
  double EvaluateColumnFormula(int column, int row);
  double EvaluateText(const std::string& text);
  std::string EvaluateFunction(const std::string& text);
  void ResourceCategoryTotals(const char* link, double weight, struct CATEGORYTOTALS& categories);
  // A link's value; row, as FormatForColumn's, is the row the link is in.
  double LinkCellValue(const char* text, int column, int row = 0);
  double QuantityLinkValue(const char* text);
  double RateLinkValue(const char* text);
  double DataFileLinkValue(const char* text, int row = 0);  // 0 and MissingLinkFiles when unreadable
  double StoredColumnTotal(int column);  // from this sheet's (or chain's) header
  int DataFileExists();
  int ReadLinkHeader(int header, std::vector<char>& bytes);
  double DirectiveFormula(int column, int row);
  void ParseColumnDirectives(const char* items, int column, int row);
  int FindRowByText(const char* key, int column, int& row, int step);
  int CellCanTakeLink();
  WS* LinkCellToNewSheet(WSWINDOW* window, int show);
  int HasOpenChildren();
  WS* FindOpenChild(int row, int column);
  WS* FindOpenDataFile(const char* name);
  void RefreshLinkedCell(int row, int column);
  static long SparedRefreshes;  // link refreshes spared as able to change nothing (tests)
  // What a refresh from this sheet of a workup chain of kind reads besides
  // the chain (refresh_reads.cpp); masterParms is the project's for kind.
  refresh::REFRESHREADS RefreshReads(int kind, const PARMS& masterParms);
  void EndChildEdits();
  void EndActiveEdit();
  void RedrawAll();
  void InitColumnWorkBlocks();
  // Per-column state of the directive form of column formulas.
  struct COLUMNWORKBLOCK {
    std::string JobCode, Folder;
    std::string Key;  // at most 29 characters
    int KeyColumn = 0, SumColumn = 0, Keep = 1, KeyFlag = 0, Fresh = 1;
    std::string Other[11];  // items that nothing reads
  };
  std::vector<COLUMNWORKBLOCK> WorkBlocks;
  std::string ConditionalText;  // set by "?" formulas, read by recalculation
  int FormulaActive = 0;        // formula writes do not recalculate the row
  int HoldRowWrite = 0;         // the next SetCell leaves its row to be written
  // What a recalculation pass keeps while it runs (recalc_state.h).
  RECALCSTATE Pass;
  // The totals from the counted pass, as RecomputeColumnTotals over every
  // column would make them; false (nothing changed) when there was none.
  bool TotalsFromPass();
  // The CALC column while an import runs (its columns cannot change then);
  // -1: looked up by name at each entry.
  int HeldCalcColumn = -1;
  long FormulaWrites = 0;       // cells written by formulas (tests)
  // The number paths of recalculation (formulas read once per pass, a row's
  // cell values kept while it is worked on); off, every step takes the text
  // path, which the tests compare them with. Set it only through a
  // QUICKPATHSCOPE, so that no early return leaves it switched.
  static bool QuickPaths;
  class QUICKPATHSCOPE {
   public:
    explicit QUICKPATHSCOPE(bool on) : was_(QuickPaths) { QuickPaths = on; }
    ~QUICKPATHSCOPE() { QuickPaths = was_; }
    QUICKPATHSCOPE(const QUICKPATHSCOPE&) = delete;
    QUICKPATHSCOPE& operator=(const QUICKPATHSCOPE&) = delete;

   private:
    bool was_;
  };
  int MissingLinkFiles = 0;     // schedule links that could not be read
  // ---- end formula engine ----

  // ---- worksheet kinds ----
  // Reorders rows first..last by the text of column; key as SortTable's
  // (last digit 0 texts, 1 numbers, 2 none; tens digit 1 descending). 1 when
  // sorted; 0 when stopped (the exchanges made are undone) or refused.
  int Sort(int column, int firstRow, int lastRow, int key);
  // Bill items of an estimate sheet's window selection: numbering the
  // items' references, re-wrapping their descriptions, empty rows around
  // units; and ending this sheet's edit when it holds a slot.
  void NumberSectionItems();
  void ReflowItemDescriptions();
  void AskUnitPosition();
  void EndEditIfActive();
  // Printing as a column report (ws_print.h). font is the FONTREC the
  // report is printed in; a null job makes, starts and ends its own. 1 done,
  // 0 cancelled or nothing printed.
  int Print(class PRINTJOB* job, const void* font, const char* title, int fromRow, int toRow, int askOptions,
            int preview);
  // Fills list rows from..to (0 the current row; to -1 the last) for the
  // comma list of column numbers; 0 when the user stopped it.
  int PrintRows(class PAGE* page, int fromRow, int toRow, const char* columns);
  // ---- end worksheet kinds ----

  // ---- clip, import, backup and check ----
  // Clip text out: rows c1..c2 x r1..r2 with nested workup blocks. The
  // names given to the exports and to Paste are the clip file's own or come
  // from a file chooser (the user's choice), never from the contents of a
  // file; Paste refuses a folder.
  int ExportBlock(int c1, int c2, int r1, int r2, const char* name);
  int ExportBlockTo(int c1, int c2, int r1, int r2, RECFILE& file);
  // The bytes of ExportBlockTo, for exports of many rows and chains (the
  // archive backup): each workup sheet a followed link needs is set up once
  // and reopened on every chain of its place. Defined in clip_export.cpp.
  int ExportRowsTo(int c1, int c2, int r1, int r2, RECFILE& file);
  int ExportToFile(int c1, int c2, int r1, int r2, const char* name);
  int CopyToClipboard();
  int PasteFromClipboard();
  void CopyCell(int r1, int c1, int r2, int c2);
  // Composite resources replaced by their build-ups; 1 when a line changed.
  int PushQuantityToCalc();
  int PushAllQuantities();
  // Block editing on the window's selection.
  void Cut();
  void Copy();
  int SelectionToClipFile();
  void DeleteBlock();
  void DeleteSelection();
  void ClearBlock();
  void ClearSelectedCells();
  int Paste(const char* name, int undoable, int showDialog);
  int ImportClipRows(int c1, int c2, int r1, int r2, class CLIPREADER* wizard);
  // The last row an import fills when it is given none, and a paste's
  // without a selection; an import stopped there says so.
  static constexpr int kImportRowLimit = 65535;
  static constexpr int kPasteRowLimit = 65000;
  // "... control characters ... replaced by a blank", once per import.
  void ReportReplacedControlBytes(class CLIPREADER& wizard);
  int ImportFromSpec(class CLIPREADER* reader, class CLIPREADER* wizard, int recalc);
  int ImportRows(int r1, int r2, class CLIPREADER* wizard);
  int ImportSpecRows(class CLIPREADER* reader, class CLIPREADER* wizard, int recalc);
  // Backup, restore, optimise, end of editing, check and repair. A name
  // given to Backup or Restore comes from a file chooser (the user's own
  // choice), never from the contents of a file; "" means the project's
  // BackUp folder. Restore replaces the file only with a copy that checks
  // sound.
  int Backup(const char* name);
  int Restore(const char* name);
  int Optimize();
  int TimedBackup();
  void EndEdit(int deleteFlag);
  int CheckIntegrity();
  int CopyIsSound(const std::string& copy);  // a copy of this file checks sound
  int Recover();
  int WriteRows(int c1, int c2, int r1, int r2, RECFILE& file, int allColumns, int depth);
  // After the file changed under an open sheet (restore, repair): the row
  // its header names, or the first.
  void ReloadCurrentRow();
  unsigned LastTimedBackup = 0;
  int PastedRows = 0;      // rows the last paste added
  int ClipAllColumns = 0;  // exports carry hidden columns too (optimisation)
  friend class CHAINCHECK;
  friend class LINKREFRESH;  // children.cpp: a link's refresh in its phases
  // ---- end ----

  // ---- fields ----
  double Factor = 1.0;
  int ParmsFailed = 0, FilterActive = 0, Fresh = 0, OpenedOnce = 0;
  // Standard columns, 0 when absent.
  int16_t RC = 0, BQREF = 0, CC = 0, DESCRIPTION = 0, SCDE = 0, F = 0, UNIT = 0, RATE = 0, QTY = 0,
          COST = 0;
  int CurrentRow = 0, CurrentColumn = 1, FirstColumn = 1, TopRow = 1, LastShownRow = 1;
  int* PickFirst = nullptr;
  int* PickLast = nullptr;
  int MaxRecords = kMaxRecords;
  // List state.
  int Head = 0, Highest = 0, PrevLink = 0, NextLink = 0, Rows = 0, CurrentRecord = 0, Tail = 0;
  int HeaderRecord = 1;
  int LoadedRecord = 0;
  int16_t Kind = 0;
  int SlotIndex = -1;
  int Modified = 0, AutoRecalc = 0, ReadOnly = 0, LockAllowed = 1, ModalPick = 0;
  int ImportProgress = 0, DisplayFlag = 1;
  char Title[80] = {};
  char Filter[PARMS::kSlots][kFilterSize] = {};
  char WorkText1[81] = {}, WorkText2[81] = {};
  char DataFileName[PARMS::kFileNameSize] = {};
  char ParmsFileName[PARMS::kFileNameSize] = {};
  WSDEF Def;
  WS* Parent = nullptr;
  int WindowSlot = -1;
  WSWINDOW* Window = nullptr;
  WSPROJECT* Project = nullptr;
  WS* Children[kChildSlots] = {};
  WS* ScheduleOwner = nullptr;
  int Rect[4] = {0, 0, 0, 0};  // left, top, right, bottom (screen) for headless use
  PARMS Parms;
  const PARMS* ParmsCopiedFrom = nullptr;  // what Parms was built as a copy of, until Init
  RECFILE* File = nullptr;  // the master's stream
  // The record buffer, the loaded row's cells at its start. A row read from
  // the file's mapping is first only viewed there: this copies it in, so a
  // caller that writes into the buffer (and sets Modified) changes its own
  // copy. The reference stays valid while the sheet lives.
  std::vector<char>& Buffer() {
    if (ViewedRecord) KeepViewedCells();
    return RecordBytes;
  }
  int ParentRow = 0, ParentColumn = 0;
  int ViewExtra[3] = {1, 1, 0};  // view record fields 6, 7 and 12
  int DefaultWidth = 0, DefaultHeight = 0;
  int OpenCount = 0;
  double Totals[PARMS::kSlots] = {};
  // Totals the file holds as "OVF" and no edit has changed since: recomputed
  // from the rows when read, written back as "OVF" until an edit changes them.
  char StoredOverflow[PARMS::kSlots] = {};
  std::vector<int> RowCache;
  size_t CacheEnd = 0;  // RowCache entries from here on are all zero
  // The record whose cells the loaded row shows in place in the mapping
  // (0: the buffer holds them). Set by a read from the mapping; the cells
  // are copied into the buffer at the first use that may write them, and
  // before the mapping is let go.
  int ViewedRecord = 0;

 protected:
  // Record slot length of the file (the master's record length) and the
  // sheet's own record length.
  int SlotLength();
  int RecordLength() const { return Parms.recordLength; }
  // 1 read; 0 unreadable; -1 read but its counts do not fit the file.
  int ReadHeaderRecords();
  // ReadHeaderRecords from a header and view already parsed (the view null
  // when it could not be).
  int ApplyHeaderRecords(const datafile::HEADER& header, const datafile::VIEW* view);
  // CheckChainHeader keeping what it parsed, for the open to use.
  int CheckChainHeaderInto(int h, datafile::HEADER& header, datafile::VIEW& view);
  // The same check against a file of `records` records.
  int CheckChainHeaderWithin(int h, long records, datafile::HEADER& header, datafile::VIEW& view);
  int ReadRecordBytes(int record, std::vector<char>& out);
  // The viewed row's cells copied into the buffer (as a read into it leaves
  // them), the view given up.
  void KeepViewedCells();
  // The views of every sheet over this master's mapping made copies, before
  // the mapping goes.
  void KeepViewsOfMapping();
  // The mapped cells of the viewed record; null when it is not in the known
  // size (the debug build asserts it never is).
  const char* ViewedCells();
  void NoteView(plat::MappedFile* map, const char* record) {
    ViewedMap = map;
    ViewedBase = map->View(0, 0);
    ViewedAt = record + 1;
  }
  // The master's mapping of its file, or null (the stream is used then).
  plat::MappedFile* Mapping();
  void MapOwnFile();
  // The file's size as the master knows it (what it and the mapping wrote).
  long FileBytes();
  // Bytes in place at a file offset: through the mapping, else the stream.
  int PutBytes(long offset, const char* bytes, size_t n);
  // ReadRecord's checks of a record number, with its messages; 0 refused.
  int CheckRecordReadable(int record);
  bool PlainlyReadable(int record);
  // Whether record n lies whole inside the file, as the master knows its
  // size or, when that falls short, as the file is now (the size known is
  // raised to it).
  bool RecordInFile(int record);
  bool LoadMappedRow(int record, int row);
  template <bool back>
  bool StepInPlace();
  int NextRowChecked();  // NextRow's step with every check
  int PrevRowChecked();  // PrevRow's
  bool StepToNeighbour(int row);
  // A record's bytes with its links checked (a corrupt link ends the
  // program); cells, when given, receives the cell area first.
  int ReadRecordChecked(int record, std::vector<char>& bytes, int& previous, int& next, char* cells);
  // 1 found, 0 corrupt, -1 record 0. When the walk read the target's links
  // from the file, links[0] is 1 and links[1], links[2] hold them (previous,
  // next) for the load that follows; else links[0] is 0.
  int FindRowRecord(int row, int& target, int* links = nullptr);
  // A link met on a walk that leads outside the file, or a record whose
  // links cannot be read (a process killed part way through an edit): the
  // file's check and repair run, and the open sheets read their headers
  // again. 1 when the file was repaired; otherwise, and always for a
  // read-only sheet or during a repair or the walk after one, the
  // corruption message and the fatal exit, 0.
  int RepairBrokenWalk();
  int WalkAgain(int row);  // GotoRow(row) after RepairBrokenWalk mended the file
  void ShowCorruptionAndExit();
  // ReadRecord with the current record's links (previous, next) as just read
  // from the file; null reads them.
  int ReadRecordWith(const int* links);
  int ReadLinksOf(int record, int& previous, int& next);
  // 1 when the tail ends the chain (its previous link given back); else the
  // refusal is shown.
  int TailTakesAppend(int& previous);
  int WriteLinksOf(int record, int previous, int next);
  int WriteDataRecord(int record, const char* cells, int previous, int next);
  // WriteDataRecord of cells whose quotes are cleared already (WriteRecord's
  // buffer), its file known writable.
  int WriteClearedRecord(int record, const char* cells, int previous, int next);
  // Its quick case: the record's cells alone stored in the mapping, where
  // its slot already ends as the whole write would end it. 1 written, 0 a
  // failed write, -1 not such a case (nothing done).
  int WriteCellsInPlace(int record, const char* cells, int previous, int next);
  // The header and view records with the slots given after them, one write.
  int WriteHeaderWith(const std::string& following);
  int RaiseHighest();
  void SetRecordLengthTo(int length);
  void RecomputeOverflowedTotals();
  // Room in the header and view records, whatever row is current later, for
  // `rows` rows, `highest` records and the totals given (null: the sheet's).
  // TotalsRoom climbs the parents as a change of the column's total does.
  // Both show the message and return 0 when a change would outgrow them.
  int HeaderRoom(int rows, int highest, const double* totals = nullptr);
  int TotalsRoom(int column, double delta);
  int HeaderLengthWith(int rows, int highest, const double* totals);
  bool TotalTextKeepsLength(int column, double delta);
  int RoomForOneRow();
  void ShowHeaderTooLong();
  // The computed record length (parameters, raised for the project) and the
  // one the master file shows; these differ only for a file written before.
  int ComputedRecordLength() const;
  int LengthOfFile(RECFILE& file, int computed);
  int LengthOfBytes(const char* bytes, int n, int computed);
  // From the mapping just made, or (mapped false) through the stream.
  void SettleRecordLength(bool mapped = true);
  bool FirstRowOfThisKind(int head);
  int CheckRecordLimits();
  void ResetCache();
  void CacheRow(int row, int record);
  int FilesWritable();
  long RecordsInFile();       // from the size the master knows
  void NoteWritten(int record);
  void ClearCacheFrom(int row);
  void MarkFileDead();
  int PropagateFlag(const char* text, int depth, std::vector<int>& visited);

  // Open's phases (ws.cpp), in their order: a nested open counted, the
  // state reset, the master's own file or the chain's place in it (a new
  // chain started), the header read (repaired when its counts do not hold)
  // or the open refused, then the sheet listed and on its current row.
  int OpenAgain(uint8_t mode);
  void ResetForOpen();
  int OpenMasterFile(uint8_t mode);
  int OpenChainInMaster(uint8_t mode, datafile::HEADER& checkedHeader, datafile::VIEW& checkedView, bool& checked);
  int StartNewChain();
  int ReadOpenedHeader(uint8_t mode, bool checked, const datafile::HEADER& checkedHeader,
                       const datafile::VIEW& checkedView);
  void RefuseDamagedHeader();
  int PlaceAfterOpen();

  // The first slots of a new data file: header, view and one empty row;
  // empty when they do not fit the record length.
  std::string NewFileSlots();
  // OpenNew's making of the file: 1 made and open on File, 0 refused (shown),
  // -1 not made (the ordinary way is taken).
  int CreateOwnFileAt(const std::string& host);

  std::unique_ptr<RECFILE> OwnFile;
  std::string NewFileHost;  // set during OpenNew
  // The master's file seen through a shared mapping while open: records are
  // read and rewritten in place without a system call, and each store is
  // in the kernel's hands as soon as it is made.
  plat::MappedFile Map;
  uint64_t* WriteCounter = nullptr;  // the master's, WritesTo's count of its file
  std::vector<char> RecordBytes;     // the record buffer (Buffer())
  // Where the viewed record's cells were found, in which mapping starting
  // where: looked up again when the mapping has moved.
  plat::MappedFile* ViewedMap = nullptr;
  const char* ViewedBase = nullptr;
  const char* ViewedAt = nullptr;
  // Link texts a walk met, each with the number it reads as (the same bytes
  // read the same, wherever they are): the current record's number as its
  // successor's previous link holds it, then the current record's next
  // link. A step onto the next record compares its links with them rather
  // than parse them.
  struct LINKTEXT {
    uint64_t bytes = 1;  // the digits and comma, masked (1 under mask 0: nothing)
    uint64_t mask = 0;
    int length = 0;
    int value = 0;
  };
  LINKTEXT WalkTexts[2];
  bool ReadWalkLinks(const char* at, int& previous, int& next);
#ifndef NDEBUG
  std::vector<char> ViewCheck;  // the viewed cells as read: nothing may write under a view
#endif
  std::vector<char> PeekScratch;     // rows read by the totals pass
  std::vector<char> ReadScratch;     // a record read, kept to spare an allocation per row
  std::string WriteScratch;          // a record being written, likewise
  datafile::LINKMEMO WrittenLinks;   // the links of the last record written in place
  // Held by a master while its file is open for update: a second process
  // opening it for update is refused.
  plat::FileWriteLock WriteLock;
  bool LeaveSync = false;  // set by CloseLeavingSync for its Close
  int LeftSyncFd = -1;     // what that Close handed over
  plat::MappedRegion* LeftMapping = nullptr;  // where it puts the mapping, if wanted
  std::unique_ptr<RECFILE> Log;
  int DeadFlag = 0;
  int StreamMode = 0;
  int OwnRecordLength = 0;   // the parameters' own, before the project's raise
  int ComputedLength = 0;    // kept while the file's own length is in use
  long KnownSize = 0;  // the master file's size, kept as records are written
  int HeadersHeld = 0;    // the master's: HEADERHOLDs in force
  int WalkRepairing = 0;  // the master's: a walk's repair, or the walk after it
  int EndKnown = 0;       // the master's: holds that looked at the file's end
  int HeaderPending = 0;  // a held header write not yet made
  // The printed length of Factor, kept for the header room checks.
  double FactorOf = 0;
  int FactorLength = -1;
  // The printed length of each column's total in the header, for the value
  // it was printed from: a cell write asks for it for every column.
  double TotalPrinted[PARMS::kSlots] = {};
  int TotalPrintedLength[PARMS::kSlots] = {};
  // The header record's length as the totals make it, kept from one cell
  // write to the next so that a write need not print every total. It holds
  // while the totals, their "OVF" marks, the rows, the highest record and
  // the slot are those it was counted for (Rows -1: not counted). A column
  // written since may hold only a bound: its total within 10^Digits - 1,
  // which prints in at most sign + Digits + 11 characters.
  struct HEADERCOUNT {
    int Rows = -1, Highest = 0, Slot = 0, Columns = 0;
    int Length = 0;
    double Totals[PARMS::kSlots];
    char Overflow[PARMS::kSlots];
    short Digits[PARMS::kSlots];  // 0: TextLength is the text's own
    short TextLength[PARMS::kSlots];
  };
  HEADERCOUNT Counted;
  bool CountHeader();
};

// The sheets open now, in the order of their first open.
const std::vector<WS*>& OpenSheets();
// The near-maximum warning is shown once per run; tests start a new "run".
void ResetNearMaxWarning();
