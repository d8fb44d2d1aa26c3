// CHAINCHECK: the check and repair of a sheet's data file. It reads the
// links of every record (record k at its offset, so bytes inside a cell
// never shift a record), walks the master chain and every workup chain,
// repairs links and headers in place, lists every finding and lets the user
// choose between ending the program and going on. A record that a row's
// link cell names is a chain's header, and the record after it its view,
// whatever damage made of their shapes: the links are the cells' own text.
//
// Valid data links are 3 to the number of records in the file; 0 ends a
// chain. The master chain keeps every row that its forward or back links
// reach: a write stopped between the link updates of one edit leaves the
// two directions disagreeing, and the rows are all still there. Workup
// chains end at their first bad link. A repaired file passes the check
// itself: every record ends in CR LF, every header and view record reads
// as one and names records of the file, a record that no chain holds is
// dead on both sides or not at all, and a record that is neither a row nor
// a header becomes a dead one; a file too short for a sheet starts again as
// a new one. Before the first repair the damaged file is copied to its name
// followed by ".damaged". After repairs every open sheet of the file reads
// its header again, so a later close writes the repaired counts.
//
// Precondition: the sheet outlives the checker; one checker per run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/files.h"

class RECFILE;
class WS;

class CHAINCHECK {
 public:
  static constexpr int kEntries = 100000;

  explicit CHAINCHECK(WS* sheet);
  // Checks another file of the sheet's layout (a backup copy) and only
  // counts what it finds: no repair, no box, no listing, the sheet untouched.
  CHAINCHECK(WS* sheet, const std::string& otherFile);
  ~CHAINCHECK();
  CHAINCHECK(const CHAINCHECK&) = delete;
  CHAINCHECK& operator=(const CHAINCHECK&) = delete;

  int LoadLinks();  // 0 when the file cannot be read
  int FindByPrevious(int n);
  int FindByNext(int n);
  int Report();
  // The report wrote its repairs to the file (nothing refused them).
  int Repaired() const { return !DamagedCopy.empty() && !RepairFailed; }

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
    char BadEnd = 0;      // not ending in CR LF, or link text not as written
    char Header = 0;      // an unquoted record that reads as a header
    char RowText = 0;     // unquoted, yet holding a row's closing quote or cell text
    char RowEnd = 0;      // of those, one holding a row's closing quote and links
    char View = 0;        // an unquoted record that reads as a whole view record
    char ViewText = 0;    // quoted, holding about as many commas as a view record
    char NoLayout = 0;    // quoted, but its cells close too soon for any row
    char Named = 0;       // unquoted, and a row's link cell names it
    char MasterClose = 0;  // quoted, its cells closing where the master's rows' do
    std::string Text;     // the start of its cell area, for the listing
    // Where a data record holds a double quote; where a header or view
    // record holds a CR or LF before its end.
    std::vector<int> Quotes;
    std::vector<std::pair<int, int>> LinksTo;  // the records its link cells name, and where
  };
  int Valid(int link) const { return link >= 3 && link <= RecordsBySize; }
  // LoadLinks' phases.
  void FlushOpenSheets();
  int CannotRead();  // says so (unless only checking); 0
  int ReadSlot(int record, std::vector<char>& bytes) const;  // the record's bytes from the file; 0 when unread
  void GrowTable(int records);  // the file grew to that many records: every per-record table too
  void SizeTable(long size);
  void ReadRecords(RECFILE& file);
  void ReadDataRecord(ENTRY& e, const std::vector<char>& bytes);
  void ReadDataLinks(ENTRY& e, const std::vector<char>& bytes);
  void ReadHeaderOrView(ENTRY& e, const std::vector<char>& bytes);
  // Marks the records that link cells name and that read as headers; of
  // two side by side only one stays named.
  void MarkNamedHeaders();
  int StartRepair();
  int RewriteLinks(int record);
  int RewriteHeader(int header, int rows, int tail, int highest);
  int RewriteEnd(int record);  // CR LF in a record's last two bytes
  // Makes a record that is neither a row nor a header a dead one.
  void ClearRecord(int record, const char* why);
  // A view record that does not read as one gets a new file's.
  void MendView(int record);
  // The rows of one chain all hold their links at one place (the master's,
  // or, offset 0, the one most of them show) and no quote in their cells.
  void SettleLayout(const std::vector<int>& rows, int offset);
  void Line(const std::string& a, const std::string& b, const std::string& c) { List.push_back({a, b, c}); }
  // Walks a chain from its head; returns the rows counted and the last
  // record reached.
  int Walk(int owner, int head, int& last);
  // Marks the records every workup chain reaches, so that the master's
  // walk never takes them for rows of its own.
  void MarkChains();
  void MarkChain(int header);
  int IsRow(int k) const {  // a live data record that no workup chain holds
    return Valid(k) && Table[k].Quoted && !Owner[k] && !(Table[k].Previous == -1 && Table[k].Next == -1);
  }
  // A back link that no longer reads (or leaves the file): it names no
  // row, so it cannot tell against the row that names this one.
  int BackLinkLost(int k) const {
    const int p = Table[k].Previous;
    return p != 0 && p != -1 && !Valid(p);
  }
  // Whether record k can be a header's view record: not a row whose links
  // still read, nor one that lost one but holds no view record's commas,
  // nor a record that names a head as a header does (a view record's first
  // field is 0).
  int ViewPlace(int k) const {
    if (NamedView(k)) return 1;
    return Table[k].Quoted
               ? ((BackLinkLost(k) || Table[k].Next == -2) && Table[k].ViewText) || LoneRecord(k) || Table[k].NoLayout
               : !NamesHeadAfter(k);
  }
  // The record after a header that a row's link cell names is its view
  // record, whatever damage made of it: a header and its view are written
  // together, the links are the cells' own text, and no shape outweighs them.
  int NamedView(int k) const { return k > 3 && Table[k - 1].Named && !Table[k].Named; }
  // How much record r reads as a header: one naming a head past its view,
  // then a whole one (a view record's first six fields read too). Of two
  // named records side by side, the one that reads more as a header is it
  // and the other its view or nothing: a damaged link names any record.
  int HeaderShape(int r) const { return NamesHeadAfter(r) * 2 + Table[r].Header; }
  // Whether record r is no row of header h's chain: rows lie past their
  // header's view record, and a chain that a link cell names holds its
  // own view and rows.
  int HeldByOther(int h, int r) const {
    return r == h + 1 || NamedView(r) || (Owner[r] && Owner[r] != h && Table[Owner[r]].Named);
  }
  // A whole row of the master's layout is no row of a chain whose head is
  // of another (a workup's records are narrower where the project's are).
  int OtherLayout(int head, int r) const { return Table[r].MasterClose && !Table[head].MasterClose; }
  // An unquoted record whose first field names a record after the one
  // after it, as a header's does: rows are appended at the file's end, so
  // every row of a chain lies past its header's view record.
  int NamesHeadAfter(int k) const { return Valid(Table[k].Next) && Table[k].Next > k + 1; }
  // A quoted record that reads as a chain of its one row and that no
  // header or row names: a view record that gained a quote whose text
  // then reads ",0,0," is the likeliest, and it is no row of any chain.
  // (As the file has it: a chain that took the record since made it a row.)
  int LoneRecord(int k) const {
    const size_t at = static_cast<size_t>(k);
    return Lone[at] && !(at < OnChain.size() && OnChain[at]);
  }
  // A header record whose first count names a row after its view record
  // that starts a chain, before a record that can be its view.
  int NamesChainStart(int h) const {
    const int head = Table[h].Next;
    if (Table[h].Named) return NamesHeadAfter(h) && Table[head].Quoted;
    return Valid(head) && head > h + 1 && Table[head].Quoted && (Table[head].Previous == 0 || BackLinkLost(head)) &&
           ViewPlace(h + 1) && (Table[h].Header || !HeaderNames(head, h));
  }
  // Of two whole headers naming one head, the one nearer it keeps it (a
  // chain's first row follows its header's view record), unless only the
  // other is named by a link cell.
  int HeadTakenNearer(int h) const {
    if (!(Table[h].Header || Table[h].Named) || !NamesHeadAfter(h)) return 0;
    const int nearest = NearestHeader[static_cast<size_t>(Table[h].Next)];
    return nearest && nearest != h;
  }
  // Whether a record other than `except` that reads as a whole header
  // names head, or one after `except` that could be a header: a record
  // whose counts do not read (a row overwritten with text) gives way.
  int HeaderNames(int head, int except) const;
  int MasterLayout(int k) const { return Table[k].LinkOffset == SlotLength - kLinkOffsetFromEnd; }
  int FindMasterHead(int given);
  // The master chain: the rows the forward links reach, joined with those
  // the back links reach from the tail, in forward order; every link that
  // differs from that order is rewritten. Returns the rows.
  int MasterChain(int head, int tail, int& last);
  // MasterChain's phases, and the mends a walk makes on its way.
  std::vector<int> MasterBackward(int tail);
  std::vector<int> MasterForward(int head);
  void MendMasterNext(int record);
  void MendMasterPrevious(int previous, int record);
  void PassDeadRecord(int record, int dead);  // a dead record its neighbour still names
  void RelinkInOrder(const std::vector<int>& order);
  void ResetHeadPrevious(int head);
  void EndChainAt(int record, const char* why);
  void JoinAgain(int record, int joined, int old);  // a row whose neighbours both name a lost one
  // Report's phases.
  void RestartShortFile();
  void CompletePartialRecord();
  void CheckChains();  // a file of a sheet's size: every chain and record
  void ReadMasterCounts();
  int SettleMasterHead();
  void AddOnlyRow();
  void CheckMaster(int head);
  void CheckWorkupChains();
  int CheckWorkupChain(int header);  // the record to look at next; 0 stops
  // Where a lost head starts again, or 0: a chain's first row follows its
  // view record, so a header whose head is lost, or that no longer reads
  // as one, starts at the first free row after it.
  int ChainStart(int header) const;
  int HeaderAndView(int h) const;  // h and the record after it can be a header and its view
  int HeaderOrView(int r) const;   // r ends the rows a lost head may start at
  // Where header h's rows end: for a header a link cell names, only at
  // another header, whose rows are the next chain's.
  int RowsEnd(int h, int r) const {
    return Table[h].Named ? !Table[r].Quoted && (Table[r].Named || Table[r].Header) : HeaderOrView(r);
  }
  // The first row after a header's view record that lost its opening
  // quote, given it back; 0 when there is none.
  int RequoteFirstRow(int header);
  // For a header a link cell names whose rows all lost their layout: the
  // first record after its view that lost its quote made its first row
  // again at the record length of the link cell's workups, or a new empty
  // row at the file's end; 0 when that length is not known.
  int RemakeFirstRow(int header);
  // The record length of the workups that link cell at byte `at` of
  // record k opens: only a master row's column tells it; 0 otherwise.
  int LinkedChainLength(int k, int at) const;
  int ReadRequoted(int record, ENTRY& e);  // read as a row given its opening quote; 0 when unread
  // The header's counts made those of the chain walked; 1 when they were
  // a finding.
  int SettleCounts(int header, int rows, int last, int first, const int counts[6], const std::vector<int>& order);
  void DeadenUnchained();
  void MendEnds();
  void SettleHighest();
  int ListFindings();  // the user's choice, or 0
  void ReloadRepairedSheets();
  std::vector<int> Owner;
  std::vector<char> Lone;                    // LoneRecord's records as the file has them
  std::vector<int> NearestHeader;            // per head, the last whole header before it naming it
  std::vector<int> NamedLength;              // per named header, LinkedChainLength of a cell naming it
  std::vector<char> OnChain;                 // the rows of the chains walked so far
  std::vector<int> MasterOrder, ChainOrder;  // the rows of the chains walked, in order
  static constexpr int kLinkOffsetFromEnd = 17;
  static constexpr int kLongestNumber = 11;  // digits and sign of any link or count
  static constexpr int kViewCommas = 5;      // past a row's three, a third of a view record's

  WS* Sheet;
  WS* MasterSheet;
  int CheckOnly = 0;
  std::string FileName;
  int SlotLength = 0;
  int WalkId = 0;
  int HighestSeen = 0;
  int MasterCounts[6] = {0, 0, 0, 0, 0, 0};  // the master header's, as read and then repaired
  std::vector<ENTRY> Table;
  std::unique_ptr<RECFILE> Repair;
  plat::FileWriteLock RepairLock;  // no repair under another process's writes
  int RepairFailed = 0;
};
