// The section code list (FMT, one row per section of the bill) with the
// section table the project keeps in memory, and the alternate section
// list (ALTERNATEFMT) of the same layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "worksheet/ws.h"

class WSWINDOW;

struct SECTIONSLOT {
  char Code[20] = {};
  char Name[80] = {};
  char Unit[8] = {};
  double Quantity = 0;
  double Markup = 0;   // the list's "%MU" column
  double Total = 0;    // the section's total: the summary file or its window
  int16_t Open = 0;
  WSWINDOW* Window = nullptr;
};

class FMT : public WS {
 public:
  static constexpr int kSections = 499;
  static constexpr int kMostRecords = 500;
  explicit FMT(WSPROJECT* project);
  ~FMT() override;
  // Fills the table from the list; 0 (with the file-in-use message) when the
  // list cannot be opened, the table then unchanged.
  int LoadSections();
  // 1 when the last LoadSections read the list: a whole-project operation
  // must not take an unread list for a project without sections.
  int Loaded = 0;
  // Slot n (1 to 499), or null.
  SECTIONSLOT* Section(int n);
  // The first section from `section` on whose estimate sheet is open, or 0:
  // inserting or deleting list rows there would rename a file in use.
  int OpenSectionFrom(int section);
  std::vector<SECTIONSLOT> Sections;  // index 0 unused
  int DisplaySlot = 0;
};

// Renumbers the section files of a project for a row inserted at row
// (delta +1, rows the list's row count before) or deleted there (delta -1):
// every rename is checked, and a failure undoes the renames already made
// and reports the file. The file of a deleted section is removed only once
// every rename has succeeded. 1 done, 0 nothing changed.
int RenumberSectionFiles(WSPROJECT* project, int row, int rows, int delta);

class ALTERNATEFMT : public WS {
 public:
  explicit ALTERNATEFMT(WSPROJECT* project);
  ~ALTERNATEFMT() override;
  int DisplaySlot = 1;
};
