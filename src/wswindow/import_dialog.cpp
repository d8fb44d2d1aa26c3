// The import dialog: the preview of one record, and the commands that edit
// the reader's mapping, criteria, modes and template.
#include "wswindow/import_dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/strings.h"
#include "platform/files.h"
#include "platform/message.h"
#include "platform/types.h"
#include "ui/window_table.h"
#include "worksheet/clip_services.h"
#include "worksheet/clip_reader.h"
#include "worksheet/ws.h"

namespace {
constexpr int kRows = 18;
// With 18 rows shown, the greatest offset puts field 50 in the last row.
constexpr int kMaxOffset = 32;
// Each row has four consecutive controls: 0 the value, 1 the include box, 2 the criteria, 3 the
// target column. Row 1 has ids 6 to 9 and row 18 has 74 to 77, so the rows end below the type
// buttons at 80.
int RowId(int row, int part) { return 6 + 4 * (row - 1) + part; }
}  // namespace

int IMPORTWIZARD::RunDialog() {
  if (!Create("ImportClipfileModal", 0)) return 2;
  helpId = 240;
  CentreHigh();
  FillControls(1);
  SetActive();
  Exec();
  Destroy();
  return Result;
}

// Brings all controls into line with the reader. The dialog is disabled meanwhile, and OnCommand
// ignores commands in that state, so notices raised by the filling do not change the reader. With
// withCriteria 0 the criteria texts are left as the user typed them.
void IMPORTWIZARD::FillControls(int withCriteria) {
  if (!Exists()) return;
  Disable();
  // The scroll commands add and subtract without checking; their limits are applied here. With no
  // records the current record becomes 1.
  FirstField = std::clamp(FirstField, 0, kMaxOffset);
  reader.CurrentRecord = std::clamp(reader.CurrentRecord, 1, std::max(reader.RecordCount, 1));
  if (!reader.TemplateName.empty() && CLIPREADER::ValidTemplateName(reader.TemplateName) &&
      plat::Exists(reader.TemplatePath()))
    reader.ReadTemplate();
  SetItemText(85, reader.TemplateName.c_str());
  // Types 1 to 3 stand on buttons 80 to 82; OnCommand subtracts the same 79.
  SelectRadio(80, 82, 79 + std::clamp(reader.DataType, 1, 3));
  CheckItem(98, reader.AddNew ? 1 : 0);
  CheckItem(99, reader.UpdateExisting ? 1 : 0);
  CheckItem(107, reader.RecalcEachRecord ? 1 : 0);
  SelectRadio(100, 101, reader.InsertMode ? 100 : 101);
  // Updating existing rows needs a key field to find them by, so the box is available only while
  // one is set.
  EnableItems(99, 99, reader.KeyRow != 0);
  EnableItems(100, 101, reader.AddNew != 0);

  // The preview: the source read again up to the preview record.
  const int preview = reader.CurrentRecord;
  std::string value;
  if (reader.RecordCount > 0) {
    reader.SkipLines(preview);
  } else {
    reader.Line.clear();
    reader.FieldCursor = 1;
  }
  // Restores the preview number in case reading up to the record moved it.
  reader.CurrentRecord = preview;
  // Fields can only be read in order, so those before the first row are read and dropped. With
  // FirstField 4, four are dropped and row 1 shows field 5.
  for (int i = 0; i < FirstField; i++) reader.GetField(value);
  for (int r = 1; r <= kRows; r++) {
    const int f = FirstField + r;
    // A record with fewer fields than rows shown leaves the remaining values empty.
    if (!reader.GetField(value)) value.clear();
    SetItemText(RowId(r, 0), value.c_str());
    const bool known = f >= 1 && f <= CLIPREADER::kFields;
    CheckItem(RowId(r, 1), known && reader.Include[f] ? 1 : 0);
    if (withCriteria) SetItemText(RowId(r, 2), known ? reader.Criteria[f].c_str() : "");
    std::string name;
    const int column = known ? reader.TargetColumn[f] : 0;
    // The name is shown only for a column the target sheet has; column 0 or one beyond its last
    // gives an empty text.
    if (reader.Target && column >= 1 && column <= reader.Target->Parms.Columns())
      name.assign(reader.Target->Parms.name[column], strnlen(reader.Target->Parms.name[column], 39));
    SetItemText(RowId(r, 3), name.c_str());
  }
  // While a swap waits for its second field, the focus goes to the first one's target if its row
  // is in view.
  if (PendingSwap) {
    int r = PendingSwap - FirstField;
    if (r >= 1 && r <= kRows) FocusItem(RowId(r, 3));
  }
  SetScroll(5, FirstField * 100 / 50);
  SetScroll(3, reader.RecordCount ? reader.CurrentRecord * 100 / reader.RecordCount : 0);
  Enable();
}

// Puts each command into the reader and then refills the controls. Cases that return early skip
// the refill. Result takes the id of each command handled, so after command 1 or 2 it tells
// RunDialog how the dialog ended.
void IMPORTWIZARD::OnCommand(int id) {
  if (IsDisabled()) return;
  Result = id;
  char text[128];
  // The scroll message carries the action in its low word and the thumb position in its high word.
  const unsigned code = plat::LoWord(lastScroll.wParam);
  const int position = static_cast<int>(plat::HiWord(lastScroll.wParam));
  switch (id) {
    case 1:
      if (IsChecked(88) && reader.Target) ClipServices().RememberTemplate(*reader.Target, reader.TemplateName);
      Done(id);
      return;
    case 2: Done(id); return;
    case 3:
      if (code == plat::kSbLineLeft) reader.CurrentRecord -= 1;
      else if (code == plat::kSbLineRight) reader.CurrentRecord += 1;
      else if (code == plat::kSbPageLeft) reader.CurrentRecord -= 10;
      else if (code == plat::kSbPageRight) reader.CurrentRecord += 10;
      else if (code == plat::kSbThumbTrack) reader.CurrentRecord = position * reader.RecordCount / 100 + 1;
      break;
    case 5:
      WaitMilliseconds(50);
      if (code == plat::kSbLineUp) FirstField -= 1;
      else if (code == plat::kSbLineDown) FirstField += 1;
      else if (code == plat::kSbPageUp) FirstField -= kRows;
      else if (code == plat::kSbPageDown) FirstField += kRows;
      else if (code == plat::kSbThumbTrack) FirstField = position * 50 / 100 + 1;
      break;
    case 80:
    case 81:
    case 82:
      reader.DataType = id - 79;
      break;
    case 84:
      reader.SaveTemplate();
      return;
    case 85:
      GetItemText(85, text);
      reader.TemplateName.assign(text, strnlen(text, CLIPREADER::kTemplateNameSize));
      // No refill here: it would look for a template under a partly typed name and rewrite the
      // field during typing.
      return;
    case 86: {
      std::vector<plat::FolderEntry> entries;
      plat::ListFolder(ClipServices().DataFolder() + "Templates", "*.import", &entries);
      constexpr int kWidth = 80;
      // The names go into slots of 80 bytes, with one slot more than there are entries left zero.
      // Three files take 320 bytes.
      std::vector<char> list((entries.size() + 1) * kWidth, 0);
      int n = 0;
      for (const auto& e : entries) {
        if (e.isFolder) continue;
        std::snprintf(list.data() + n * kWidth, kWidth, "%s", e.name.c_str());
        n++;
      }
      int selection = 0;
      std::string chosen = PickFromList(85, list.data(), kWidth, &selection);
      if (selection > 0 && !chosen.empty()) {
        // Removes the 7 characters of the ending, so "pipes.import" becomes "pipes". A name that
        // is nothing but the ending is not cut to an empty one.
        if (chosen.size() > 7 && plat::NamesEqualNoCase(chosen.substr(chosen.size() - 7), ".import"))
          chosen.resize(chosen.size() - 7);
        if (chosen.size() > static_cast<size_t>(CLIPREADER::kTemplateNameSize))
          chosen.resize(CLIPREADER::kTemplateNameSize);
        reader.TemplateName = chosen;
      }
      Resume();
      // The criteria are refilled too, since the chosen template can bring its own.
      FillControls(1);
      return;
    }
    case 98:
      reader.AddNew = IsChecked(98) ? 1 : 0;
      // Insert mode says how new rows are added, so it is cleared and its buttons disabled when
      // none are to be added.
      if (!reader.AddNew) {
        EnableItems(100, 101, 0);
        reader.InsertMode = 0;
      } else {
        EnableItems(100, 101, 1);
      }
      break;
    case 99:
      reader.UpdateExisting = IsChecked(99) ? 1 : 0;
      break;
    case 100:
    case 101:
      reader.InsertMode = id == 100 ? 1 : 0;
      break;
    case 107:
      reader.RecalcEachRecord = reader.RecalcEachRecord ? 0 : 1;
      break;
    default: {
      if (id < 6 || id > RowId(kRows, 3)) break;
      // Reverses RowId. Id 35 gives 29 / 4 + 1 = row 8 and 29 % 4 = part 1, the include box of
      // that row.
      const int r = (id - 6) / 4 + 1, part = (id - 6) % 4;
      const int f = FirstField + r;
      if (f < 1 || f > CLIPREADER::kFields) return;
      if (part == 0) return;
      if (part == 1) {
        reader.Include[f] = IsChecked(id) ? 1 : 0;
        return;
      }
      if (part == 2) {
        GetItemText(id, text);
        reader.Criteria[f].assign(text, strnlen(text, CLIPREADER::kCriteriaSize));
        // The criterion "<=>" makes its field the key by which existing rows are found. Entering
        // it in another field moves the key there, and replacing it in the key field leaves no
        // key. UpdateExisting follows.
        if (reader.Criteria[f] == "<=>")
          reader.KeyRow = f;
        else if (reader.KeyRow == f)
          reader.KeyRow = 0;
        reader.UpdateExisting = reader.KeyRow != 0 ? 1 : 0;
        reader.RebuildKeys();
        break;
      }
      // Swapping takes two presses. The first remembers the field and disables its button; the
      // second, on another field, exchanges the two target columns. The field number is kept, not
      // the row, so the user may scroll in between.
      if (!PendingSwap) {
        PendingSwap = f;
        EnableItems(id, id, 0);
        return;
      }
      if (PendingSwap != f) {
        std::swap(reader.TargetColumn[PendingSwap], reader.TargetColumn[f]);
        reader.FieldCount = std::max(reader.FieldCount, f);
        int pr = PendingSwap - FirstField;
        if (pr >= 1 && pr <= kRows) EnableItems(RowId(pr, 3), RowId(pr, 3), 1);
        PendingSwap = 0;
      }
      break;
    }
  }
  FillControls(0);
}

int RunImportDialog(CLIPREADER& reader) {
  IMPORTWIZARD dialog(reader);
  return dialog.RunDialog();
}
