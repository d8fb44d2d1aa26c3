// The schedule register: built from the schedule list, searched, appended,
// and its running counts kept in the list's column 5.
#include "project/schedule_table.h"

#include <cmath>
#include <cstring>

#include "base/recfile.h"
#include "worksheet/formula_internal.h"
#include "worksheet/schedule.h"

namespace {

// Cuts the text to size - 1 bytes and ends it with a NUL, so a 30-byte Name keeps 29 characters. A
// null out is skipped, which lets Find be called without a title buffer.
void Put(char* out, size_t size, const std::string& text) {
  if (!out || size == 0) return;
  size_t n = std::min(text.size(), size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

// Rounds to the nearest integer, halves away from zero: a cell holding 2.9999 gives 3, where a
// plain cast would give 2.
int Whole(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

SCHEDULETABLE::SCHEDULETABLE(WSPROJECT* project) : Project(project) {
  SCHEDULELIST list(project);
  if (list.ParmsFailed || !list.DataFileExists() || !list.Open(RF_READ)) return;
  // No row is skipped, blank ones included, so here entry n has key n.
  for (int r = 1; r <= list.Rows && static_cast<int>(Entries.size()) < kMaxEntries; ++r) {
    ENTRY e;
    e.Key = r;
    Put(e.Name, sizeof e.Name, formula::CellText(list, r, SCHEDULELIST::kStructureColumn));
    Put(e.Title, sizeof e.Title, formula::CellText(list, r, SCHEDULELIST::kTitleColumn));
    e.ValueColumn = Whole(list.CellValue(r, SCHEDULELIST::kNumberColumn));
    e.Count = Whole(list.CellValue(r, SCHEDULELIST::kUseColumn));
    Entries.push_back(e);
  }
  list.Close();
}

int SCHEDULETABLE::Find(char* name, size_t nameSize, char* title, size_t titleSize, int& valueColumn,
                        int& key) const {
  for (size_t i = 0; i < Entries.size(); ++i) {
    const ENTRY& e = Entries[i];
    // key is both input and output: reset it to 0 before each search by name. The first of equal
    // names wins, and valueColumn is left as it was.
    if (key == 0) {
      if (name && std::strcmp(name, e.Name) == 0) {
        Put(title, titleSize, e.Title);
        key = e.Key;
        return static_cast<int>(i) + 1;
      }
    } else if (e.Key == key) {
      Put(name, nameSize, e.Name);
      Put(title, titleSize, e.Title);
      valueColumn = e.ValueColumn;
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

int SCHEDULETABLE::Append(const char* name, const char* title, int valueColumn, int key) {
  // A full register returns 49 and drops the entry.
  if (static_cast<int>(Entries.size()) >= kMaxEntries) return Count();
  ENTRY e;
  Put(e.Name, sizeof e.Name, name ? name : "");
  Put(e.Title, sizeof e.Title, title ? title : "");
  e.ValueColumn = valueColumn;
  e.Key = key;
  Entries.push_back(e);
  return Count();
}

void SCHEDULETABLE::AddToCount(int key, int n) {
  for (ENTRY& e : Entries) {
    if (e.Key != key) continue;
    e.Count += n;
    SCHEDULELIST list(Project);
    // The count in memory is already raised and stays so when the list does not open.
    if (list.ParmsFailed || !list.Open(RF_UPDATE)) continue;
    // The key is the row number, so one outside the list's rows writes nothing.
    if (key >= 1 && key <= list.Rows) list.SetCell(key, SCHEDULELIST::kUseColumn, std::to_string(e.Count).c_str());
    list.Close();
  }
}
