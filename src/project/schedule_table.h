// The schedule register: the project's copy in memory of its schedule list
// ("<job>.SCHLISTDATA" in the Schedules folder, one row per schedule
// structure: column 1 title, 3 name, 4 value column, 5 running count; the
// structure's key is its row number). Built when the project loads, it
// holds at most 49 entries numbered from 1; rows beyond are not registered.
//
// The engine's name SCHEDULEREGISTER is the interface through which its
// sheets reach a register (worksheet/schedule.h); this is the table behind
// it.
#pragma once

#include <string>
#include <vector>

class WSPROJECT;

class SCHEDULETABLE {
 public:
  static constexpr int kMaxEntries = 49;
  static constexpr int kNameSize = 30, kTitleSize = 82;
  struct ENTRY {
    char Name[kNameSize] = {};
    char Title[kTitleSize] = {};
    int Key = 0;
    int ValueColumn = 0;
    int Count = 0;
  };

  // Reads the project's schedule list; a list that cannot be opened gives
  // an empty register.
  explicit SCHEDULETABLE(WSPROJECT* project);
  SCHEDULETABLE(WSPROJECT* project, int empty) : Project(project) { (void)empty; }

  // key 0: finds the entry by name (exact), copies its title and stores its
  // key; a key: finds by key, copies its name, its title (when title is
  // given) and stores its value column. The entry number, 0 for none.
  int Find(char* name, size_t nameSize, char* title, size_t titleSize, int& valueColumn, int& key) const;
  // Adds an entry after the last; the new count (unchanged when full).
  int Append(const char* name, const char* title, int valueColumn, int key);
  // Adds n to the count of every entry with the key and writes the new
  // count into column 5 of that row of the schedule list.
  void AddToCount(int key, int n);
  int Count() const { return static_cast<int>(Entries.size()); }
  const ENTRY& Entry(int n) const { return Entries[static_cast<size_t>(n - 1)]; }
  ENTRY& Entry(int n) { return Entries[static_cast<size_t>(n - 1)]; }

  WSPROJECT* Project;
  std::vector<ENTRY> Entries;
};
