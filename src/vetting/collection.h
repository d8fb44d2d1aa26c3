// Collection files: the lines generation appends per package before a vetting
// sheet is built, and their consolidation (resource lines of one bill item
// that name the same resource become one line).
//
// Format of one line: exactly eleven comma-separated fields, filling columns
// 1 to 11 of a vetting sheet: bill reference, line kind ("B" for the bill
// item's own lines, else the workup line's reference), resource code, type or
// cost-code text, description (always quoted), unit, quantity, rate, amount,
// rate, amount. A field is quoted when it was quoted when read, when the line
// builder asks for it (empty quoted texts "" stand for an empty cell), or
// when it holds "," or '"' (inner quotes doubled). Ordinary lines therefore
// keep the bytes they always had. Collection lines end with LF, consolidated
// lines with CR LF.
#pragma once

#include <array>
#include <cassert>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace vetting {

struct CSVFIELD {
  std::string Text;
  bool Quoted = false;
};

// Appends one field, quoted when asked or when its text needs it.
void AppendCsvField(std::string& out, std::string_view text, bool quoted);
// Splits one line (without its line end) into fields; a quoted field may hold
// commas and doubled quotes. An unterminated quote runs to the end.
std::vector<CSVFIELD> SplitCsvLine(std::string_view line);

constexpr int kCollectionFields = 11;

// The field texts of the lines a consolidation writes, eleven a line, as
// reading each line back would give them, without the reading.
struct FIELDTEXTS {
  std::string Bytes;
  std::vector<size_t> Ends;  // where each field ends in Bytes
  size_t Lines() const {
    // Lines are added whole.
    assert(Ends.size() % kCollectionFields == 0);
    return Ends.size() / kCollectionFields;
  }
  std::string_view Field(size_t line, int k) const {
    assert(k >= 0 && k < kCollectionFields);
    const size_t i = line * kCollectionFields + static_cast<size_t>(k);
    assert(i < Ends.size());
    const size_t from = i ? Ends[i - 1] : 0;
    return std::string_view(Bytes).substr(from, Ends[i] - from);
  }
  void Add(std::string_view text) {
    Bytes.append(text);
    Ends.push_back(Bytes.size());
  }
  // A field holding a line feed would be split by a reader of lines.
  bool ReadAsWritten() const { return Bytes.find('\n') == std::string::npos; }
};

struct COLLECTIONLINE {
  std::array<CSVFIELD, kCollectionFields> Field;
  // The joined text without its line end.
  std::string Text() const;
  // Any number of fields is accepted; missing ones are empty, surplus ones
  // are dropped, so the line always has eleven.
  static COLLECTIONLINE Parse(std::string_view line);
  // Parse into l, whose fields keep their room for the next line.
  static void ParseInto(std::string_view line, COLLECTIONLINE& l);
};

// The kinds of line that collection writes. Numbers come preformatted.
COLLECTIONLINE BillItemLine(std::string_view ref, std::string_view description, std::string_view unit,
                            std::string_view qty, std::string_view rate, std::string_view cost);
COLLECTIONLINE DescriptionLine(std::string_view ref, std::string_view description);
COLLECTIONLINE SeparatorLine();
COLLECTIONLINE HeaderLine(std::string_view ref, std::string_view description, std::string_view unit,
                          std::string_view qty);
COLLECTIONLINE ResourceLine(std::string_view ref, std::string_view kind, std::string_view code,
                            std::string_view type, std::string_view description, std::string_view unit,
                            std::string_view qty, std::string_view rate, std::string_view amount);

// BillItemLine(...).Text(), HeaderLine(...).Text() and ResourceLine(...).Text()
// appended to out:
// the lines collection writes by the thousand, without the fields between.
void AppendBillItemText(std::string& out, std::string_view ref, std::string_view description, std::string_view unit,
                        std::string_view qty, std::string_view rate, std::string_view cost);
void AppendHeaderText(std::string& out, std::string_view ref, std::string_view description, std::string_view unit,
                      std::string_view qty);
void AppendResourceText(std::string& out, std::string_view ref, std::string_view kind, std::string_view code,
                        std::string_view type, std::string_view description, std::string_view unit,
                        std::string_view qty, std::string_view rate, std::string_view amount);

// Appends the line with LF to the file (created when missing). False when
// the file cannot be opened or written.
bool AppendCollectionLine(const std::string& path, const COLLECTIONLINE& line);

// The merge table of one bill item's lines.
class CONSOLIDATION {
 public:
  struct ENTRY {
    std::string Ref, Kind, Code, Type, Description, Unit, Qty, Rate, Amount;
    bool QuotedRef = false, QuotedKind = false, QuotedCode = false, QuotedType = false;
    bool QuotedUnit = false, QuotedQty = false, QuotedRate = false, QuotedAmount = false;
  };
  // The table is flushed before it would hold more than this many entries.
  static constexpr int kFlushAbove = 95;

  void Reset() { Entries.clear(); }
  int Count() const { return static_cast<int>(Entries.size()); }
  const ENTRY& Entry(int i) const { return Entries[i]; }
  // Merges into the entry of the same reference and resource code (both
  // non-empty), else appends.
  void AddLine(const COLLECTIONLINE& line);
  // Every entry as one CR LF line; the count stays.
  void Write(std::string& out) const;
  // Write, with each line's fields also to *fields (when not null).
  void WriteWith(std::string& out, FIELDTEXTS* fields) const;

 private:
  std::vector<ENTRY> Entries;
};

// The entry a collection line gives: fields 1-7 and its accepted rate and
// cost (fields 10 and 11).
CONSOLIDATION::ENTRY EntryOf(const COLLECTIONLINE& l);

// Line of an entry in consolidated form: fields 8 and 9 are rate and amount,
// repeated in 10 and 11.
COLLECTIONLINE ConsolidatedLine(const CONSOLIDATION::ENTRY& e);

// The whole file at path into *text; false when it cannot be opened.
bool ReadCollectionFile(const std::string& path, std::string* text);
// The file at path (made when missing) then holds exactly text: written
// over and cut to length, never emptied first.
bool WriteCollectionFile(const std::string& path, std::string_view text);

// Consolidates the collection file at path through the working copy
// tempPath, which then replaces it. A missing input gives an empty file.
// False when the working copy cannot be written or copied back; else the
// text now in the file goes to *consolidated and its fields to *fields, when
// asked for.
bool ConsolidateCollectionFile(const std::string& path, const std::string& tempPath,
                               std::string* consolidated = nullptr, FIELDTEXTS* fields = nullptr);

// The consolidated form of a whole file's text, for tests and for the
// headless engine; the lines' fields also go to *fields when asked for.
std::string ConsolidateText(std::string_view input, bool inputExists = true, FIELDTEXTS* fields = nullptr);
// The same, each line read into a COLLECTIONLINE and merged through
// CONSOLIDATION: the rules as they stand. ConsolidateText gives its bytes
// and fields from the lines' bytes in one pass whenever every line is in
// the writer's form, and falls back to it otherwise.
// The one pass alone: appends to out (and *fields) and gives true when
// every line is in the writer's form; false, with both as they were, else.
bool ConsolidateWrittenText(std::string_view input, std::string& out, FIELDTEXTS* fields = nullptr);
std::string ConsolidateTextByLines(std::string_view input, bool inputExists = true, FIELDTEXTS* fields = nullptr);

}  // namespace vetting
