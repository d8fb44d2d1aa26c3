// CHAINCHECK: the check and repair of a sheet's data file. It reads the
// links of every record (record k at its offset, so bytes inside a cell
// never shift a record), walks the master chain and every workup chain,
// repairs links and headers in place, lists every finding and lets the user
// choose between ending the program and going on.
//
// Valid data links are 3 to the number of records in the file; 0 ends a
// chain. Before the first repair the damaged file is copied to its name
// followed by ".damaged". After repairs every open sheet of the file reads
// its header again, so a later close writes the repaired counts.
//
// Precondition: the sheet outlives the checker; one checker per run.
#pragma once

#include <memory>
#include <string>
#include <vector>

class RECFILE;
class WS;

class CHAINCHECK {
 public:
  static constexpr int kEntries = 100000;

  explicit CHAINCHECK(WS* sheet);
  ~CHAINCHECK();
  CHAINCHECK(const CHAINCHECK&) = delete;
  CHAINCHECK& operator=(const CHAINCHECK&) = delete;

  int LoadLinks();  // 0 when the file cannot be read
  int FindByPrevious(int n);
  int FindByNext(int n);
  int Report();

  int Errors = 0;
  int Unreadable = 0;  // LoadLinks could not read the file
  int LinesRead = 0;
  int RecordsBySize = 0;
  int PartialRecord = 0;  // a last record cut short, or 0
  // The findings: previous, record, next texts per line.
  std::vector<std::vector<std::string>> List;
  std::string DamagedCopy;  // the copy made before the first repair, or ""

 private:
  struct ENTRY {
    int Visited = 0;
    int Previous = 0;
    int Next = 0;
    char Quoted = 0;
    int LinkOffset = -1;  // slot offset of the link text of a data record
    std::string Text;     // the start of its cell area, for the listing
  };
  int Valid(int link) const { return link >= 3 && link <= RecordsBySize; }
  int StartRepair();
  int RewriteLinks(int record);
  int RewriteHeader(int header, int rows, int tail, int highest);
  void Line(const std::string& a, const std::string& b, const std::string& c) { List.push_back({a, b, c}); }
  // Walks a chain from its head; returns the rows counted and the last
  // record reached.
  int Walk(int owner, int head, int& last);

  WS* Sheet;
  WS* MasterSheet;
  std::string FileName;
  int SlotLength = 0;
  int WalkId = 0;
  int HighestSeen = 0;
  std::vector<ENTRY> Table;
  std::unique_ptr<RECFILE> Repair;
  int RepairFailed = 0;
};
