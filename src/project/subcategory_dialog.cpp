// The cost sub-categories dialog. Edits reach the table as they change; the
// dialog never writes the file itself: the caller does on OK, and reads the
// file back in both cases, so Cancel leaves the table as the file has it.
#include "project/subcategory_dialog.h"

#include <cstdio>

#include "base/strings.h"
#include "platform/files.h"
#include "project/project.h"
#include "ui/frame.h"
#include "ui/message_boxes.h"
#include "ui/window_table.h"
#include "worksheet/clip_services.h"

namespace {

// Edits a sub-category table through numbered controls and lists it for printing. The constructor
// fills the controls and runs the dialog, while OnCommand turns each control id back into a block
// and entry and stores the new text at once. EditSubCategories hands the dialog a separate table,
// writes it on result 1, and then rebuilds the project's table from the file.
constexpr int kTitle = 81, kUseCategory = 118, kPrint = 119;
// Each category takes 13 ids: its label, six codes, six names. The adjustments follow in a run of
// their own. Category 1, entry 2 has code 19, name 25 and adjustment 90; OnCommand reverses this
// arithmetic, so both must change together.
int CodeStatic(int c) { return 3 + 13 * c; }
int CodeId(int c, int s) { return 4 + 13 * c + s; }
int NameId(int c, int s) { return 10 + 13 * c + s; }
int AdjustId(int c, int s) { return 82 + 6 * c + s; }

void Put(char* out, size_t size, const std::string& text) { std::snprintf(out, size, "%s", text.c_str()); }

double NumberOf(const char* text) {
  const char* end = nullptr;
  const double v = plat::ParseDoubleC(text, &end);
  // Text from which no number is read, such as a blank edit, counts as 0.
  return end && end != text ? v : 0.0;
}

}  // namespace

std::vector<std::vector<std::string>> SubcategoryListing(const SUBCATEGORIES& table) {
  std::vector<std::vector<std::string>> lines;
  for (const auto& block : table.Blocks) {
    if (!block.Code[0]) continue;
    for (int s = 0; s < SUBCATEGORIES::kFileEntries; ++s)
      if (block.Codes[s][0])
        lines.push_back({std::string(block.Code) + block.Codes[s], block.Names[s], FormatNumber(block.Adjust[s])});
    lines.push_back({"", "", ""});
  }
  return lines;
}

SUBCATEGORYDIALOG::SUBCATEGORYDIALOG(SUBCATEGORIES& t, const std::string& projectTitle) : table(t) {
  result = 2;
  DisableAllWindows();
  if (!Create("DefineSubCategories", kDialogAny)) {
    // The destructor enables the windows only if the dialog exists, so a failed Create must do it
    // here. The result stays 2.
    EnableAllWindows();
    return;
  }
  // Filling the edits must not be taken for typing into them.
  Disable();
  for (int c = 0; c < SUBCATEGORIES::kBlocks; ++c) {
    SetItemText(CodeStatic(c), table.Blocks[c].Code);
    for (int s = 0; s < SUBCATEGORIES::kFileEntries; ++s) {
      SetEditLimit(CodeId(c, s), 2);
      SetEditLimit(NameId(c, s), 40);
      SetItemText(CodeId(c, s), table.Blocks[c].Codes[s]);
      SetItemText(NameId(c, s), table.Blocks[c].Names[s]);
    }
  }
  ShowAdjustments();
  SetItemText(kTitle, ("Project : " + projectTitle).c_str());
  CentreHigh();
  Exec(CodeId(0, 0));
}

SUBCATEGORYDIALOG::~SUBCATEGORYDIALOG() {
  if (Exists()) {
    EnableAllWindows();
    Destroy();
  }
}

void SUBCATEGORYDIALOG::ShowAdjustments() {
  // OnCommand ignores commands while disabled, so the texts set here are not stored back as edits.
  Disable();
  for (int c = 0; c < SUBCATEGORIES::kBlocks; ++c)
    for (int s = 0; s < SUBCATEGORIES::kFileEntries; ++s) {
      const double a = table.Blocks[c].Adjust[s];
      // Zero shows as a blank, which NumberOf reads back as 0.
      SetItemText(AdjustId(c, s), a != 0.0 ? FormatNumber(a) : "");
    }
  Enable();
}

void SUBCATEGORYDIALOG::OnCommand(int id) {
  if (IsDisabled()) return;
  result = id;
  char text[80];
  if (id == 1 || id == 2) {
    Done(id);
  } else if (id >= 4 && id <= 80 && (id - 3) % 13 != 0) {
    // Id 25 gives 22: block 1, remainder 9, so Names[2]. Remainder 0 is the category's label,
    // excluded above.
    SUBCATEGORIES::BLOCK& block = table.Blocks[(id - 3) / 13];
    const int at = (id - 3) % 13;
    GetItemText(id, text);
    if (at <= 6) Put(block.Codes[at - 1], sizeof block.Codes[at - 1], text);
    else Put(block.Names[at - 7], sizeof block.Names[at - 7], text);
  } else if (id >= 82 && id <= 117) {
    table.Blocks[(id - 82) / 6].Adjust[(id - 82) % 6] = NumberOf(GetItemText(id, text));
  } else if (id == kUseCategory) {
    table.ResetToCategoryPercentages();
    // The reset changes only the table, so the edits must be filled again.
    ShowAdjustments();
  } else if (id == kPrint) {
    ClipServices().PrintErrorList("Subcategory Listing", "Subcategory Listing", {"Code", "Name", "%Adj"},
                                  SubcategoryListing(table));
    BringToTop();
  }
}

void ReloadSubCategories(PROJECT& project) {
  SUBCATEGORIES fresh(project.MakeProjectFilePath(projectfiles::kSubcategoriesName), project.Defaults.CategoryCodes,
                      project.Defaults.Percentages);
  // Assigning into the existing object keeps its address valid for whoever holds it.
  if (project.SubCategories) *project.SubCategories = fresh;
  else project.SubCategories = std::make_unique<SUBCATEGORIES>(fresh);
}

int EditSubCategories(PROJECT& project) {
  SUBCATEGORIES table(project.MakeProjectFilePath(projectfiles::kSubcategoriesName), project.Defaults.CategoryCodes,
                      project.Defaults.Percentages);
  int result = 2;
  {
    // The inner block destroys the dialog, which enables the windows again, before any error
    // message is shown.
    SUBCATEGORYDIALOG dialog(table, project.Defaults.Title);
    result = dialog.result;
  }
  if (result == 1 && !table.Write()) {
    char text[400];
    std::snprintf(text, sizeof text, "Cannot write '%s',The sub-categories as they were are kept",
                  table.FileName.c_str());
    ShowErrorMessage(text);
  }
  // The project's own table follows the file (its distributions read it).
  ReloadSubCategories(project);
  return result;
}
