// Cell texts and link forms shared by the worksheet engine (cell_text.h).
#include "worksheet/cell_text.h"

#include <cstdlib>
#include <cstring>

#include "platform/files.h"
#include "worksheet/ws.h"

namespace cells {

std::string Bounded(const char* p, int width) {
  // A width of 6 reads at most 5 bytes, so a cell with no NUL still ends inside its column; width
  // 0 or less gives empty text.
  return std::string(p, strnlen(p, width > 0 ? static_cast<size_t>(width - 1) : 0));
}

std::string Text(WS& sheet, int column) {
  if (column < 1 || column > sheet.Parms.Columns()) return std::string();
  return Bounded(sheet.CellBytes(column), sheet.Parms.width[column]);
}

int ChainRecord(std::string_view text) {
  if (!IsChainLink(text)) return 0;
  return plat::ParseIntC(std::string(text.substr(1)).c_str());
}

int ScheduleUseKey(std::string_view text) {
  if (!IsScheduleLink(text)) return 0;
  // The link test guarantees two characters, so substr cannot throw even on a bare "`s";
  // "`s512Name" gives 512.
  return plat::ParseIntC(std::string(text.substr(2, 3)).c_str());
}

int ScheduleSheetKey(const char* text) {
  if (!text || text[0] != kLinkMark || text[1] != 's') return 0;
  return ScheduleSheetKeyAfterMark(text + 2);
}

int ScheduleSheetKeyAfterMark(std::string_view afterMark) {
  if (afterMark.size() < 3) return 0;
  // Skips the column character: "512Name" gives 12, and non-digits give 0.
  char digits[3] = {afterMark[1], afterMark[2], 0};
  return std::atoi(digits);
}

}  // namespace cells
