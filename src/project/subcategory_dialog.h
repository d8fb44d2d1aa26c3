// The cost sub-categories dialog: six categories of six sub-categories,
// each with a code, a name and an adjustment percentage, edited on a table
// of the dialog's own and printed as the "Subcategory Listing".
#pragma once

#include <string>
#include <vector>

#include "project/subcategories.h"
#include "ui/dlg.h"

class PROJECT;

class SUBCATEGORYDIALOG : public DLG {
 public:
  // Runs the dialog on the table; result 1 OK, 2 Cancel (or the close box).
  SUBCATEGORYDIALOG(SUBCATEGORIES& table, const std::string& projectTitle);
  ~SUBCATEGORYDIALOG() override;
  void OnCommand(int id) override;
  void ShowAdjustments();

  SUBCATEGORIES& table;
};

// The lines of the "Subcategory Listing": per category with a code, its
// coded sub-categories (code joined, name, %Adj), then an empty line.
std::vector<std::vector<std::string>> SubcategoryListing(const SUBCATEGORIES& table);

// Runs the dialog on a table of its own made from the project's file and
// category lists: OK writes the file (a failed write keeps the old one and
// says so); then the project's own table is read again from the file, so
// the next distribution uses what the file holds. The dialog's result.
int EditSubCategories(PROJECT& project);
// The project's own table made again from its file and its category codes
// and percentages as they stand.
void ReloadSubCategories(PROJECT& project);
