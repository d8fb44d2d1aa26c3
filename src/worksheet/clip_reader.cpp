// The clip-text reader: source reading, record selection by criteria and
// match keys, field mapping, the import of one record with its continuation
// rows and nested workup blocks, and the template files.
#include "worksheet/clip_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "worksheet/cell_text.h"
#include "worksheet/clip_internal.h"
#include "worksheet/clip_services.h"
#include "worksheet/formula_services.h"
#include "worksheet/ws.h"
#include "worksheet/ws_messages.h"

CLIPREADER::CLIPREADER(const char* sourceName, const char* templateName, WS* target, int showDialog) {
  Source = std::make_unique<RECFILE>();
  SourceName = sourceName ? sourceName : "";
  if (SourceName.size() > 255) SourceName.resize(255);
  TemplateName = templateName ? templateName : "";
  if (TemplateName.size() > 255) TemplateName.resize(255);
  Target = target;
  if (target) FieldCount = target->Parms.Columns();
  if (TemplateName.empty() && target) MapColumns(1, target->Parms.Columns());
  if (!SourceName.empty()) {
    if (!Source->Open(SourceName.c_str(), RF_READ)) {
      Services().ShowError(wsmsg::kClipFileUnavailable);
      Result = 2;
      return;
    }
  }
  SourceReady = 1;
  Result = 1;
  if (!showDialog) {
    if (!TemplateName.empty()) ReadTemplate();
  } else {
    RecordCount = 0;
    while (ReadRawRecord()) RecordCount++;
    Rewind();
    CurrentRecord = 1;
    Services().DisableAllWindows();
    Result = ClipServices().ImportDialog(*this);
    Services().EnableAllWindows();
    Rewind();
  }
  RebuildKeys();
}

CLIPREADER::~CLIPREADER() {
  if (Source) Source->Close();
}

void CLIPREADER::Rewind() {
  if (Source && Source->IsOpen()) Source->Seek(0);
  CurrentRecord = 1;
  Line.clear();
  FieldCursor = 1;
}

void CLIPREADER::MapColumns(int first, int last) {
  for (int i = 0; i <= kFields; i++) Include[i] = TargetColumn[i] = 0;
  FieldCount = std::max(0, last - first + 1);
  if (!Target) return;
  int k = 0;
  for (int c = std::max(first, 1); c <= last && c <= Target->Parms.Columns(); c++) {
    if (Target->Parms.hide[c]) continue;
    if (++k > kFields) break;
    TargetColumn[k] = c;
    Include[k] = c;
  }
}

void CLIPREADER::MapAllColumns() {
  for (int i = 0; i <= kFields; i++) Include[i] = TargetColumn[i] = 0;
  FieldCount = Target ? std::min(Target->Parms.Columns(), kFields) : 0;
  for (int c = 1; c <= FieldCount; c++) Include[c] = TargetColumn[c] = c;
}

void CLIPREADER::RebuildKeys() {
  Keys.clear();
  CriteriaSet = 0;
  for (int i = 1; i <= kFields; i++) {
    if (Criteria[i] == "<=>") Keys.push_back(i);
    if (!Criteria[i].empty()) CriteriaSet = 1;
  }
}

void CLIPREADER::SetSelectCriteria(int field, const char* text) {
  if (field < 1 || field > kFields) return;
  Criteria[field] = text ? text : "";
  if (Criteria[field].size() > kCriteriaSize) Criteria[field].resize(kCriteriaSize);
  RebuildKeys();
  CriteriaSet = 1;
}

void CLIPREADER::SetAccumulateColumns(const char* list) { AccumulateColumns = list ? list : ""; }

void CLIPREADER::SetChangeMarker(int field, const char* text) {
  if (field < 1 || field > kFields) return;
  Marker[field] = text ? text : "";
  if (Marker[field].size() > kMarkerSize) Marker[field].resize(kMarkerSize);
}

// One line of the source without its line end. A last line without a line
// end still counts: it is what a spreadsheet writes as its last row.
int CLIPREADER::ReadLine(std::string& out) {
  out.clear();
  if (!Source || !Source->IsOpen()) return 0;
  bool any = false;
  if (Source->ReadUntil(out, kLineLimit, '\n', any)) {
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return 1;
  }
  if (!out.empty() && out.back() == '\r') out.pop_back();
  // An empty remainder after the last line end is no record.
  return any && !out.empty() ? 1 : 0;
}

int CLIPREADER::SkipLines(int n) {
  Rewind();
  std::string scratch;
  for (int i = 0; i < n; i++)
    if (!ReadLine(scratch)) return 0;
  Line = scratch;
  FieldCursor = 1;
  return 1;
}

int CLIPREADER::ReadRawRecord() {
  if (!ReadLine(Line)) {
    Line.clear();
    FieldCursor = 1;
    return 0;
  }
  CurrentRecord++;
  FieldCursor = 1;
  return 1;
}

int CLIPREADER::ReadNextRecord() {
  while (ReadRawRecord()) {
    if (SelectRecord()) {
      FieldCursor = 1;
      return 1;
    }
  }
  return 0;
}

// Comma fields: a double quote toggles quoting and is not copied. The
// runs between quotes are copied whole.
int CLIPREADER::GetField(std::string& out) {
  out.clear();
  const size_t length = Line.size();
  if (FieldCursor > static_cast<int>(length)) return 0;
  const char* text = Line.data();
  size_t at = static_cast<size_t>(FieldCursor - 1), run = at;
  bool quoted = false;
  while (at < length) {
    const char c = text[at];
    if (c == '"') {
      out.append(text + run, at - run);
      quoted = !quoted;
      run = ++at;
      continue;
    }
    if (c == ',' && !quoted) {
      out.append(text + run, at - run);
      FieldCursor = static_cast<int>(at) + 2;
      return 1;
    }
    at++;
  }
  out.append(text + run, at - run);
  FieldCursor = static_cast<int>(at) + 1;
  return 1;
}

int CLIPREADER::FieldOf(int n, std::string& out) const {
  out.clear();
  int field = 1;
  bool quoted = false;
  for (char c : Line) {
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == ',' && !quoted) {
      if (field == n) return 1;
      field++;
      continue;
    }
    if (field == n) out.push_back(c);
  }
  return field == n && !out.empty() ? 1 : (field == n ? 1 : 0);
}

std::string CLIPREADER::Fold(const std::string& text) const {
  return MatchCase ? text : UpperText(text);
}

// A value as the import would store it in the column, so that keys compare
// like with like.
std::string CLIPREADER::NormaliseForColumn(WS& sheet, int c, std::string value) const {
  value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
  if (c < 1 || c > sheet.Parms.Columns()) return value;
  if (sheet.Parms.upperCase[c] == 1) value = UpperText(value);
  if (sheet.Parms.allowSpaces[c] == 0) value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
  int as = sheet.Parms.formatAs[c];
  if (as == 1 || as == 2 || as == 3 || as > 4) value.erase(std::remove(value.begin(), value.end(), ','), value.end());
  int w = sheet.Parms.width[c];
  // A wrapping column kept only the text before the wrap: a key compares
  // that part, or a long key would never find its row again.
  if (sheet.Parms.wrap[c] && w > 1 && static_cast<int>(value.size()) >= w) {
    int cut = w - 1;
    for (int k = w - 1; k >= 1; k--)
      if (value[k] == ' ') {
        cut = k;
        break;
      }
    value.resize(static_cast<size_t>(cut));
  }
  if (static_cast<int>(value.size()) > w - 1) value.resize(w > 0 ? w - 1 : 0);
  return value;
}

void CLIPREADER::BuildIndex(WS& sheet) {
  Index.clear();
  IndexSheet = &sheet;
  IndexColumn = TargetColumn[Keys[0]];
  MatchCase = sheet.Window && sheet.Window->FindMatchCase();
  for (int r = 1; r <= sheet.Rows; r++) {
    if (!sheet.GotoRow(r) || sheet.CurrentRow != r) break;
    std::string text = cells::Text(sheet, IndexColumn);
    if (!text.empty()) Index[Fold(text)].insert(r);
  }
  IndexRows = sheet.Rows;
}

void CLIPREADER::NoteRow(WS& sheet, int row) {
  if (IndexSheet != &sheet || Keys.empty()) return;
  if (!sheet.GotoRow(row)) return;
  std::string text = cells::Text(sheet, IndexColumn);
  if (!text.empty()) Index[Fold(text)].insert(row);
  IndexRows = sheet.Rows;
}

// The comma list of accumulate columns names column c (blanks allowed).
int CLIPREADER::Accumulates(int c) const {
  if (AccumulateColumns.empty()) return 0;
  size_t at = 0;
  while (at <= AccumulateColumns.size()) {
    size_t end = AccumulateColumns.find(',', at);
    if (end == std::string::npos) end = AccumulateColumns.size();
    std::string item = AccumulateColumns.substr(at, end - at);
    item.erase(std::remove(item.begin(), item.end(), ' '), item.end());
    if (!item.empty() && plat::ParseIntC(item.c_str()) == c) return 1;
    at = end + 1;
  }
  return 0;
}

// In a keyed import into the target, the current row holds an item of its
// own (its first key cell is not empty).
int CLIPREADER::KeyedItemRow(WS& sheet) const {
  if (Keys.empty() || &sheet != Target) return 0;
  const int c = TargetColumn[Keys[0]];
  return c >= 1 && c <= sheet.Parms.Columns() && !cells::Text(sheet, c).empty() ? 1 : 0;
}

// A row inserted at `from` moves every indexed row from there on down one.
void CLIPREADER::ShiftIndex(WS& sheet, int from) {
  if (IndexSheet != &sheet) return;
  for (auto& [text, rows] : Index) {
    if (rows.empty() || *rows.rbegin() < from) continue;
    std::set<int> moved;
    for (int r : rows) moved.insert(r >= from ? r + 1 : r);
    rows.swap(moved);
  }
  IndexRows = sheet.Rows;
}

// The first row whose first key cell is the whole key value and whose
// further key cells equal theirs; 0 when none.
int CLIPREADER::FindKeyRow(WS& sheet) {
  const int keyColumn = TargetColumn[Keys[0]];
  if (keyColumn < 1 || keyColumn > sheet.Parms.Columns()) return 0;
  std::string value;
  FieldOf(Keys[0], value);
  value = NormaliseForColumn(sheet, keyColumn, value);
  if (value.empty()) return 0;
  if (IndexSheet != &sheet || IndexColumn != keyColumn || IndexRows != sheet.Rows) BuildIndex(sheet);
  auto others = [&]() {
    for (size_t k = 1; k < Keys.size(); k++) {
      int c = TargetColumn[Keys[k]];
      std::string v;
      FieldOf(Keys[k], v);
      if (c < 1 || c > sheet.Parms.Columns()) return false;
      if (cells::Text(sheet, c) != NormaliseForColumn(sheet, c, v)) return false;
    }
    return true;
  };
  if (value == "?") {
    for (int r = 1; r <= sheet.Rows; r++) {
      if (!sheet.GotoRow(r)) break;
      if (!cells::Text(sheet, keyColumn).empty() && others()) return r;
    }
    return 0;
  }
  auto it = Index.find(Fold(value));
  if (it == Index.end()) return 0;
  for (int r : it->second) {
    if (r > sheet.Rows || !sheet.GotoRow(r) || sheet.CurrentRow != r) continue;
    if (Fold(cells::Text(sheet, keyColumn)) != Fold(value)) continue;  // a stale entry
    if (others()) return r;
  }
  return 0;
}

int CLIPREADER::CriteriaAccepts(WS& sheet) {
  int position = 1;
  std::string value;
  for (int n = 1;; n++) {
    // Walk the fields of the line in order.
    if (position > static_cast<int>(Line.size())) break;
    value.clear();
    bool quoted = false;
    while (position <= static_cast<int>(Line.size())) {
      char c = Line[position - 1];
      position++;
      if (c == '"') {
        quoted = !quoted;
        continue;
      }
      if (c == ',' && !quoted) break;
      value.push_back(c);
    }
    if (n > kFields) continue;
    const std::string& criteria = Criteria[n];
    if (criteria.empty() || criteria == "<=>") continue;
    std::string upper = UpperText(value);
    if (upper.empty()) return 0;
    if (criteria == "=") {
      int c = TargetColumn[n];
      if (c < 1 || UpperText(cells::Text(sheet, c)) != upper) return 0;
      continue;
    }
    std::string pattern = UpperText(criteria);
    if (!FindPattern(pattern.c_str(), upper.c_str(), 1, 0)) return 0;
  }
  return 1;
}

int CLIPREADER::SelectRecord() {
  Matched = 1;
  if (!Target) return 1;
  WS& sheet = *Target;
  if (!Keys.empty() && sheet.OpenCount > 0) {
    int row = FindKeyRow(sheet);
    Matched = row ? 1 : 0;
    if (row) sheet.GotoRow(row);
    if (!Matched && !AddNew) return 0;
    InsertMode = 0;
  }
  if (CriteriaSet && sheet.OpenCount > 0 && !CriteriaAccepts(sheet)) {
    Matched = 0;
    return 0;
  }
  return 1;
}

int CLIPREADER::ImportRecord(WS& ws, CLIPREADER& wizard) {
  const int keptAuto = ws.AutoRecalc;
  ws.AutoRecalc = RecalcEachRecord;
  const int keptColumn = ws.CurrentColumn;
  // The links of the first row's fields, in field order: their blocks
  // follow the record in that order.
  std::vector<std::pair<int, std::string>> pending;
  bool first = true;
  for (;;) {
    std::string continuation;
    const int row = ws.CurrentRow;
    const bool wrapped = ImportFields(ws, wizard, row, first ? &pending : nullptr, continuation);
    ws.WriteRecord();
    if (first) {
      first = false;
      ImportFirstRowBlocks(ws, wizard, row, pending);
    }
    ws.GotoRow(row);
    if (RecalcEachRecord) ws.RecalcRange(row, row, 1, ws.Parms.Columns());
    // Recalculation may leave another row current.
    ws.GotoRow(row);
    NoteRow(ws, row);
    if (!wrapped || !ContinuationRow(ws, row)) break;
    FieldCursor = 1;
    Line = continuation;
  }
  // Within an import the header is written once, at its end.
  ws.HeaderChanged();
  if (ws.File) ws.File->Flush();
  ws.AutoRecalc = keptAuto;
  ws.CurrentColumn = keptColumn;
  return 1;
}

int CLIPREADER::ImportFields(WS& ws, CLIPREADER& wizard, int row, std::vector<std::pair<int, std::string>>* pending,
                             std::string& continuation) {
  int wrapped = 0;
  std::string value;
  for (int i = 1; i <= wizard.FieldCount && i <= kFields && GetField(value); i++) {
    if (pending && cells::IsChainLink(value)) {
      pending->push_back({i, value.substr(0, 19)});
      if (pending->back().second.empty()) pending->pop_back();
      value.clear();
    }
    const int c = wizard.Include[i] ? wizard.TargetColumn[i] : 0;
    if (c >= 1 && c <= ws.Parms.Columns() && PutField(ws, wizard, row, i, c, value, continuation)) wrapped = 1;
    continuation += ",";
  }
  return wrapped;
}

namespace {

// A field's text as its column stores it: no quotes, control bytes made
// blanks (counted in replaced), upper case, blanks and commas out where
// the column asks.
void CleanField(const PARMS& parms, int c, std::string& value, long& replaced) {
  value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
  // A control byte in a cell (ESC, a CR on its own) would reach screens,
  // prints and exports as it is: it becomes a blank. Bytes 1 to 8 are the
  // cells' attribute markers (underline, bold, italic), which the
  // program's own clip text carries from sheet to sheet.
  for (char& ch : value) {
    const unsigned char b = static_cast<unsigned char>(ch);
    if (((b < 0x20 && b != '\t') || b == 0x7f) && !(b >= 1 && b <= 8)) {
      ch = ' ';
      replaced++;
    }
  }
  if (parms.upperCase[c] == 1) value = UpperText(value);
  if (parms.allowSpaces[c] == 0) value.erase(std::remove(value.begin(), value.end(), ' '), value.end());
  const int as = parms.formatAs[c];
  if (as == 1 || as == 2 || as == 3 || as > 4) value.erase(std::remove(value.begin(), value.end(), ','), value.end());
}

// Cuts a value too long for its wrapping column of width w at its last
// blank within the cell (else at the cell's end); returns what is left
// for the continuation row.
std::string WrapValue(std::string& value, int w) {
  size_t cut = std::string::npos;
  for (int k = w - 1; k >= 1; k--)
    if (value[k] == ' ') {
      cut = static_cast<size_t>(k);
      break;
    }
  std::string rest;
  if (cut != std::string::npos) {
    rest = value.substr(cut + 1);
    value.resize(cut);
  } else {
    rest = value.substr(w - 1);
    value.resize(w - 1);
  }
  return rest;
}

}  // namespace

int CLIPREADER::PutField(WS& ws, CLIPREADER& wizard, int row, int i, int c, std::string& value,
                         std::string& continuation) {
  ws.CurrentColumn = c;
  CleanField(ws.Parms, c, value, wizard.ControlBytesReplaced);
  const int w = ws.Parms.width[c];
  // Workup links were emptied above; schedule and data-file links keep
  // their whole length.
  const bool schedule = cells::IsLink(value);
  int wrapped = 0;
  if (ws.Parms.wrap[c] && w > 1 && static_cast<int>(value.size()) >= w) {
    continuation += "\"" + WrapValue(value, w) + "\"";
    wrapped = 1;
  }
  if (!schedule && static_cast<int>(value.size()) > w - 1) value.resize(w > 0 ? w - 1 : 0);
  ws.GotoRow(row);
  if (!Marker[i].empty() && value != cells::Text(ws, c)) value += Marker[i];
  if (Accumulates(c)) {
    // Nothing to add (a continuation row's empty field): the cell keeps
    // its value as it is written.
    if (value.empty()) return wrapped;
    char sum[64];
    plat::FormatC(sum, sizeof sum, "%f", ws.CellValue(row, c) + plat::ParseDoubleC(value.c_str()));
    value = sum;
  }
  // The row is written once, by the caller, not once per field.
  ws.HoldRowWrite = c != ws.F ? 1 : 0;
  ws.SetCellText(value.c_str(), row, c);
  ws.HoldRowWrite = 0;
  return wrapped;
}

void CLIPREADER::ImportFirstRowBlocks(WS& ws, CLIPREADER& wizard, int row,
                                      std::vector<std::pair<int, std::string>>& pending) {
  // Fields beyond the mapped ones may still carry links whose blocks
  // follow: they are skipped in the same order.
  const int extra = kFields + 1;
  std::string value;
  while (GetField(value))
    if (cells::IsChainLink(value)) pending.push_back({extra, value});
  for (auto& [i, link] : pending) {
    const int c = i <= kFields && wizard.Include[i] ? wizard.TargetColumn[i] : 0;
    if (c >= 1 && c <= ws.Parms.Columns() && clipimpl::IsWorkupKind(ws.Parms.workup[c])) ImportLinkedSheet(ws, row, c);
    else SkipBlock(0);
  }
}

int CLIPREADER::ContinuationRow(WS& ws, int row) {
  ws.GotoRow(row);
  if (!ws.NextRow()) {
    ws.ClearRecordBuffer();
    return ws.AddRecord() ? 1 : 0;
  }
  if (InsertMode || KeyedItemRow(ws)) {
    // A keyed update overlays, but never onto the next keyed item: its
    // key and cells would be lost. Only a continuation row is reused.
    const int at = ws.CurrentRow;
    if (!ws.InsertRow()) return 0;
    ShiftIndex(ws, at);
  }
  return 1;
}

int CLIPREADER::ImportLinkedSheet(WS& sheet, int row, int column) {
  if (!sheet.GotoRow(row)) return 0;
  std::string text = cells::Text(sheet, column);
  if (cells::IsScheduleLink(text)) return 1;
  const int kind = clipimpl::IsQuantityKind(sheet.Parms.workup[column]) ? WSK_QUANTITY : WSK_RATE;
  sheet.CurrentColumn = column;
  WS* child = FormulaServices().NewWorkup(kind, sheet, "", 0, 1);
  int done = 0;
  if (child) {
    CLIPREADER inner("", "", child, 0);
    inner.RecalcEachRecord = RecalcEachRecord;
    done = child->ImportFromSpec(this, &inner, RecalcEachRecord);
    const int header = child->HeaderRecord;
    while (child->OpenCount > 0) child->Close();
    delete child;
    if (done && header > 0) {
      char link[24];
      std::snprintf(link, sizeof link, "`%d", header);
      sheet.GotoRow(row);
      sheet.SetCell(row, column, link);
      sheet.WriteRecord();
    }
  }
  // A block that could not be placed is read past, so the rows after it
  // stay in step.
  if (!done) SkipBlock(0);
  sheet.GotoRow(row);
  return done;
}

// A nested block: its header record with the row count, then the rows,
// each followed by the blocks of its own links.
int CLIPREADER::SkipBlock(int depth) {
  if (depth > 64 || !ReadRawRecord()) return 0;
  std::string field;
  GetField(field);
  const int count = plat::ParseIntC(field.c_str());
  for (int k = 0; k < count; k++) {
    if (!ReadRawRecord()) return 0;
    int nested = 0;
    while (GetField(field))
      if (cells::IsChainLink(field)) nested++;
    for (int m = 0; m < nested; m++)
      if (!SkipBlock(depth + 1)) return 0;
  }
  return 1;
}

int CLIPREADER::ValidTemplateName(const std::string& name) {
  if (name.empty() || name.size() > kTemplateNameSize) return 0;
  if (name == "." || name == "..") return 0;
  for (unsigned char c : name)
    if (c == '/' || c == '\\' || c == ':' || c < 32 || c == 127) return 0;
  return 1;
}

std::string CLIPREADER::TemplatePath() const {
  std::string folder = ClipServices().DataFolder();
  return folder + "Templates\\" + TemplateName + ".import";
}

int CLIPREADER::ReadTemplate() {
  if (!ValidTemplateName(TemplateName)) return 0;
  RECFILE file;
  if (!file.Open(TemplatePath().c_str(), RF_READ)) return 0;
  char line[256];
  auto number = [&]() {
    file.ReadLine(line, sizeof line);
    return plat::ParseIntC(line);
  };
  FieldCount = number();
  for (int i = 1; i <= kFields; i++) {
    Include[i] = number();
    TargetColumn[i] = number();
    if (Target && (TargetColumn[i] < 0 || TargetColumn[i] > Target->Parms.Columns())) TargetColumn[i] = 0;
    file.ReadLine(line, sizeof line);
    Criteria[i] = line;
    if (Criteria[i].size() > kCriteriaSize) Criteria[i].resize(kCriteriaSize);
  }
  if (FieldCount < 0) FieldCount = 0;
  if (FieldCount > kFields) FieldCount = kFields;
  RebuildKeys();
  return 1;
}

int CLIPREADER::SaveTemplate() {
  if (TemplateName.empty()) {
    Services().Inform(wsmsg::kTemplateNameMissing);
    return 0;
  }
  char text[400];
  if (!ValidTemplateName(TemplateName)) {
    std::snprintf(text, sizeof text, wsmsg::kTemplateNameBadFormat, plat::PrintableName(TemplateName).c_str());
    Services().ShowError(text);
    return 0;
  }
  std::string folder = ClipServices().DataFolder() + "Templates";
  if (!plat::IsFolder(folder)) plat::CreateFolder(folder);
  // Written beside the old file and renamed over it.
  std::string path = TemplatePath(), temp = path + ".tmp";
  RECFILE file;
  int ok = file.Open(temp.c_str(), RF_CREATE);
  if (ok) {
    ok = file.WriteIntLine(FieldCount);
    for (int i = 1; i <= kFields; i++) {
      ok = file.WriteIntLine(Include[i]) && ok;
      ok = file.WriteIntLine(TargetColumn[i]) && ok;
      ok = file.WriteLine(Criteria[i].c_str()) && ok;
    }
    file.Flush();
    ok = file.WriteOk() && ok;
    file.Close();
  }
  if (ok) ok = plat::RenameFile(temp, path) ? 1 : 0;
  if (!ok) {
    plat::DeleteFile(temp);
    std::snprintf(text, sizeof text, wsmsg::kTemplateSaveFailedFormat, TemplateName.c_str());
    Services().ShowError(text);
  }
  return ok;
}
