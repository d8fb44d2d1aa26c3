// RCF: the project's resource library. One row per resource code; a
// composite resource (type beginning with "+") links its RATE cell to a rate
// workup chain, its build-up. The library keeps a code table for lookups,
// a resource record that lookups fill, and writes the project's pending new
// resources into itself. RESOURCEPROJECT is what it asks of the project.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "worksheet/ws.h"

struct CATEGORYTOTALS;

// One resource as lookups hand it out; the pending list uses the same form.
struct RESOURCERECORD {
  char Code[20] = {};
  char Description[100] = {};
  char Type[8] = {};
  char Unit[6] = {};
  char RateText[12] = {};
  char RateCell[12] = {};
  char Scde[8] = {};
  char FText[5] = {};
  char Raw[500] = {};  // the row's whole cell area as stored
  int32_t Row = 0;
  void Clear() { *this = RESOURCERECORD(); }
};

struct PENDINGRESOURCE {
  RESOURCERECORD Record;
  char Transfer[25] = {};  // a composite's transfer file
};

class RCF;

class RESOURCEPROJECT {
 public:
  virtual ~RESOURCEPROJECT() = default;
  virtual std::vector<PENDINGRESOURCE>& PendingResources() = 0;
  // The preferences' switch for adding resources without asking.
  virtual int AddResourcesWithoutAsking() { return 1; }
  // The new-resource dialog on a record (its result is not used).
  virtual void RunAddResourceDialog(RESOURCERECORD& /*record*/, int /*scdeColumn*/, int /*argument*/) {}
  // The project's own library (a library is "Local" when it is this one).
  virtual RCF* OwnLibrary() { return nullptr; }
  // The sheet waiting for a resource picked in the selection window.
  virtual void SetWaitingSheet(WS* /*sheet*/) {}
  virtual WS* WaitingSheet() { return nullptr; }
};

class RCF : public WS {
 public:
  static constexpr int kCodeSize = 20;  // 19 characters and NUL, as stored
  static constexpr int kMaxPending = 98;
  struct ENTRY {
    std::string Code;
    int Record = 0;
    int Row = 0;
    // The resource record as the last lookup filled it, and the state of
    // the file it was read from: while the file is unchanged (the same
    // stamp and no write by this process since) a lookup needs no read.
    int Filled = 0;
    RESOURCERECORD Held;
    std::string HeldCode;
    plat::FileStamp Stamp;
    uint64_t Writes = 0;
  };

  explicit RCF(WSPROJECT* project);
  ~RCF() override;

  int BuildCodeTable(int check);
  int RebuildCodeTable(int check);
  // The table a RebuildCodeTable(0) would make now: kept when the library
  // file still holds byte for byte what the table was built from (same file,
  // same column and record length), else rebuilt. Either way the resource
  // record and every entry's held record are dropped, as a rebuild drops them.
  int CurrentCodeTable();
  const RESOURCERECORD& Lookup(const char* code);
  const char* RecordType() const { return Record.Type; }
  const char* RecordRateText() const { return Record.RateText; }
  void FillRecordBuffer();
  void ClearResourceRecord();
  void AddNewResource(const RESOURCERECORD& record, const char* text, int argument);
  int CommitNewResources();
  int CopyResourceFrom(RESOURCERECORD& record, RCF& source);
  void OpenSelectWindow(WS* target);
  void EndSelection();
  void SetSelectFlag(int flag) { SelectFlag = flag; }
  void AcceptSelection();
  int FindResourceIndex(const char* code);
  int GetResourceRow(int entry);
  // The category amounts of a composite code for a quantity, added to K.
  void ExplodeComposite(const char* code, CATEGORYTOTALS& categories, double quantity);
  // Enters a row just written into the code table (when there is one) and
  // counts the file as seen, so the next lookup does not rebuild for it.
  void NoteNewRow(int row);
  // The pending list: the project's, or this library's own without one.
  std::vector<PENDINGRESOURCE>& Pending();

  // Code table: entries 1..n (index 0 unused); the first equal code wins.
  std::vector<ENTRY> Table;
  int TableBuilt = 0;
  long TableFileSize = 0;
  plat::FileId TableFile;  // the file the table was built from
  // The library file's stamp as last looked at. It is looked at again when
  // this process wrote the file since, and otherwise at most once a second:
  // another process's edit is seen within that second, and lookups in a
  // tight loop make no system call.
  int NextFreeEntry = 1;
  RESOURCERECORD Record;
  int SelectOpen = 0, SelectFlag = 0;
  WSWINDOW* SavedWindow = nullptr;
  WSWINDOW* SelectWindow = nullptr;
  int DisplaySlot = 2;
  // Lines of the last check: code, row, what.
  std::vector<std::vector<std::string>> Errors;

 private:
  void FillFromCurrentRow();
  void AddEntry(const std::string& code, int record, int row);
  // Whether the open file's bytes are those the table was built from.
  bool FileHoldsTableBytes();

  // The file's bytes as the table was built from them (empty: not known,
  // or the table changed since), with the column and record length read.
  std::vector<char> TableBytes;
  int TableColumn = 0, TableRecordLength = 0;
  std::unordered_map<std::string, int> Index;  // code -> first entry
  int StampRead = 0, StampExists = 0;
  plat::FileStamp Stamp;
  uint64_t StampWrites = 0;
  uint32_t StampTick = 0;
  std::string HeldCode;  // the whole code of the resource record
  std::vector<PENDINGRESOURCE> OwnPending;
};

// A transfer file name not yet used: the tick count "%ld.transfer", raised
// while a file of that name exists.
std::string NewTransferName();
