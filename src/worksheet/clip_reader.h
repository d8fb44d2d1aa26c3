// CLIPREADER: the import settings and record reader behind every import
// into a worksheet, with no window of its own. It owns the source file
// (comma-separated clip text), maps source fields onto target columns,
// selects records by criteria and "<=>" match keys, and imports one record
// into the target's current row with continuation rows for wrapped text and
// new workup chains for nested blocks. The worksheet's import loops
// (WS::ImportClipRows, WS::ImportFromSpec) position the target rows. When
// asked for, the import dialog is run on the reader through
// CLIPSERVICES::ImportDialog, so the engine needs no window layer.
//
// Import template file "<data folder>Templates\<name>.import", 148 lines
// ended by CR LF: the field count, then per field 1..49 its include, its
// target column and its select criteria.
//
// Preconditions: the target sheet outlives the reader; the reader that
// reads a nested block is the one whose source holds it.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class RECFILE;
class WS;

class CLIPREADER {
 public:
  static constexpr int kFields = 49;
  static constexpr int kCriteriaSize = 49;   // characters kept of a criteria
  static constexpr int kMarkerSize = 4;
  static constexpr int kTemplateNameSize = 79;
  static constexpr size_t kLineLimit = 1 << 20;  // longest source line kept

  // With showDialog the records are counted and the import dialog runs on
  // the reader before it is rewound; Result then holds the command that
  // ended the dialog (1 Import, 2 Cancel or no dialog). Without it a named
  // template is read. Result is 2 when the source cannot be opened.
  CLIPREADER(const char* sourceName, const char* templateName, WS* target, int showDialog);
  ~CLIPREADER();
  CLIPREADER(const CLIPREADER&) = delete;
  CLIPREADER& operator=(const CLIPREADER&) = delete;

  void MapColumns(int first, int last);
  // Every column 1..N-1, hidden ones too, as fields 1..N-1.
  void MapAllColumns();
  void SetSelectCriteria(int field, const char* text);
  void SetInsertMode(int flag) { InsertMode = flag ? 1 : 0; }
  void SetUpdateMode(int value) { UpdateExisting = value; }
  void SetChangeMarker(int field, const char* text);
  void SetAccumulateColumns(const char* list);
  void RebuildKeys();

  int SkipLines(int n);
  int ReadNextRecord();
  // Reads the next line whatever the selection says (nested blocks).
  int ReadRawRecord();
  int SelectRecord();
  int GetField(std::string& out);
  int ImportRecord(WS& target, CLIPREADER& wizard);
  int ImportLinkedSheet(WS& sheet, int row, int column);
  void Rewind();
  int SkipBlock(int depth);

  // Templates: a plain name inside the templates folder.
  static int ValidTemplateName(const std::string& name);
  std::string TemplatePath() const;
  int ReadTemplate();
  int SaveTemplate();  // 1 written; 0 refused or failed (and said so)

  // The target sheet's row now holds the imported record: keeps the key
  // index in step.
  void NoteRow(WS& sheet, int row);

  // ---- state ----
  int Result = 1;
  WS* Target = nullptr;
  std::unique_ptr<RECFILE> Source;
  std::string SourceName;
  int SourceReady = 0;
  std::string Line;
  int FieldCursor = 1;
  int CurrentRecord = 1;
  int RecordCount = 0;
  std::string TemplateName;
  int DataType = 1;
  int FieldCount = 0;
  int Include[kFields + 1] = {};
  int TargetColumn[kFields + 1] = {};
  std::string Criteria[kFields + 1];
  std::string Marker[kFields + 1];
  std::vector<int> Keys;
  int CriteriaSet = 0;
  std::string AccumulateColumns;
  int AddNew = 1, UpdateExisting = 0, InsertMode = 1, RecalcEachRecord = 1, ShowProgress = 0, Matched = 0;
  // Control bytes (all but TAB and the attribute markers 1 to 8) met in
  // imported values, each made a blank.
  long ControlBytesReplaced = 0;
  int KeyRow = 0;

 private:
  // ImportRecord's phases: the fields of one row (1 when one wrapped onto
  // a continuation row; pending gathers the first row's links), one field
  // into its cell, the blocks the first row's links head, the row a
  // wrapped record goes on in (0 when none could be had).
  int ImportFields(WS& ws, CLIPREADER& wizard, int row, std::vector<std::pair<int, std::string>>* pending,
                   std::string& continuation);
  int PutField(WS& ws, CLIPREADER& wizard, int row, int i, int c, std::string& value, std::string& continuation);
  void ImportFirstRowBlocks(WS& ws, CLIPREADER& wizard, int row, std::vector<std::pair<int, std::string>>& pending);
  int ContinuationRow(WS& ws, int row);
  int ReadLine(std::string& out);
  int FieldOf(int n, std::string& out) const;
  int FindKeyRow(WS& sheet);
  int CriteriaAccepts(WS& sheet);
  std::string NormaliseForColumn(WS& sheet, int column, std::string value) const;
  void BuildIndex(WS& sheet);
  int KeyedItemRow(WS& sheet) const;
  int Accumulates(int column) const;
  void ShiftIndex(WS& sheet, int from);
  std::string Fold(const std::string& text) const;

  // Key index: the folded text of the first key's column -> rows.
  WS* IndexSheet = nullptr;
  int IndexColumn = 0;
  int IndexRows = -1;
  int MatchCase = 0;
  std::map<std::string, std::set<int>> Index;
};
