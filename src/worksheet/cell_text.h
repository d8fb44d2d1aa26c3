// A cell's text and the links a cell holds, named once for every file of
// the worksheet engine. A cell is a fixed-width NUL-terminated text in the
// record buffer: a column of width w holds at most w - 1 characters. A text
// that starts with a backquote is a link:
//   "`" + record number        a workup chain in the same file (its header)
//   "`s" + 3 characters + name a schedule (keys below)
//   "`l" + ...                 a data file's total
// Reading a cell of a row other than the current one without moving the
// sheet is WS::PeekCell (ws_rows.cpp).
#pragma once

#include <string>
#include <string_view>

class WS;

namespace cells {

constexpr char kLinkMark = '`';

// The current row's text of a column, bounded by the column's width; empty
// for a column the sheet does not have.
std::string Text(WS& sheet, int column);
// The same bound on a cell that starts at p in a buffer.
std::string Bounded(const char* p, int width);

// Any link: the text starts with the backquote.
inline bool IsLink(std::string_view text) { return !text.empty() && text[0] == kLinkMark; }
inline bool IsLink(const char* text) { return text && text[0] == kLinkMark; }

// A link to a workup chain in this file: the backquote and a digit.
// Schedule and data-file links are not chain links.
inline bool IsChainLink(std::string_view text) {
  return text.size() >= 2 && text[0] == kLinkMark && text[1] >= '0' && text[1] <= '9';
}
// The chain's header record of a chain link; 0 for any other text.
int ChainRecord(std::string_view text);

// "`s": a schedule link; "`l": a data-file link.
inline bool IsScheduleLink(std::string_view text) {
  return text.size() >= 2 && text[0] == kLinkMark && text[1] == 's';
}
inline bool IsDataFileLink(std::string_view text) {
  return text.size() >= 2 && text[0] == kLinkMark && text[1] == 'l';
}
// A schedule link carries two keys that overlap. The third character is
// also the column of the schedule whose total the link shows (its code minus
// 20), so the two are not the same number:
// - the use key, characters 3 to 5 read as a number: the register entry
//   whose in-use count a cell write changes (0 when they are no number);
// - the sheet key, characters 4 and 5: the key the schedule sheet opens by.
// Both are 0 for a text that is no schedule link.
int ScheduleUseKey(std::string_view text);
int ScheduleSheetKey(const char* text);
// The sheet key from the link's text after "`s" (its second and third
// characters), as a schedule sheet is given it; 0 when it is shorter than 3.
int ScheduleSheetKeyAfterMark(std::string_view afterMark);

}  // namespace cells
