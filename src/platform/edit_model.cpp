// Editing rules of the single-line edit control.
#include "platform/edit_model.h"

namespace plat {

// Keeps the text of an edit control with a selection running between anchor_ and caret_. Typing
// and deleting go through ReplaceSel, which applies the limit, while caret keys go through MoveTo,
// which keeps positions inside the text.
void EditModel::SetText(std::string_view text) {
  text_ = std::string(text.substr(0, static_cast<std::size_t>(limit_)));
  anchor_ = caret_ = 0;
}

// Text already longer than a new limit is not cut.
void EditModel::SetLimit(int limit) {
  limit_ = limit <= 0 ? 0x7FFFFFFE : limit;
}

void EditModel::Clamp() {
  int n = static_cast<int>(text_.size());
  if (anchor_ < 0) anchor_ = 0;
  if (caret_ < 0) caret_ = 0;
  if (anchor_ > n) anchor_ = n;
  if (caret_ > n) caret_ = n;
}

// A start of -1 drops the selection at the caret. On "hello", (0, -1) selects everything, with the
// caret at 5.
void EditModel::SetSel(int start, int end) {
  int n = static_cast<int>(text_.size());
  if (start == -1) {
    anchor_ = caret_;
    return;
  }
  if (end < 0 || end > n) end = n;
  if (start < 0 || start > n) start = n;
  anchor_ = start;
  caret_ = end;
}

std::string EditModel::SelectedText() const {
  return text_.substr(static_cast<std::size_t>(SelStart()), static_cast<std::size_t>(SelEnd() - SelStart()));
}

// Selected text counts as free room: with limit 5, "abcd" and two characters selected, room is 3,
// so "wxyz" goes in as "wxy" and limitHit is set.
bool EditModel::ReplaceSel(std::string_view text) {
  limitHit = false;
  int start = SelStart(), end = SelEnd();
  int room = limit_ - (static_cast<int>(text_.size()) - (end - start));
  // A negative room would become a huge count in the cast below and let the whole text in.
  if (room < 0) room = 0;
  if (static_cast<int>(text.size()) > room) {
    text = text.substr(0, static_cast<std::size_t>(room));
    limitHit = true;
  }
  if (start == end && text.empty()) return false;
  text_.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start), text);
  anchor_ = caret_ = start + static_cast<int>(text.size());
  return true;
}

bool EditModel::TypeChar(char c) {
  if (readOnly_) return false;
  return ReplaceSel(std::string_view(&c, 1));
}

bool EditModel::Backspace() {
  if (readOnly_) return false;
  if (!HasSelection()) {
    if (caret_ == 0) return false;
    // Selects the character before the caret for ReplaceSel to remove.
    anchor_ = caret_ - 1;
  }
  return ReplaceSel("");
}

bool EditModel::Delete() {
  if (readOnly_) return false;
  if (!HasSelection()) {
    if (caret_ >= static_cast<int>(text_.size())) return false;
    anchor_ = caret_ + 1;
  }
  return ReplaceSel("");
}

// Callers may pass positions out of range, such as -1 from Left at the start; Clamp brings them
// back.
void EditModel::MoveTo(int pos, bool extend) {
  caret_ = pos;
  if (!extend) anchor_ = pos;
  Clamp();
}

void EditModel::Left(bool extend) {
  if (!extend && HasSelection()) return MoveTo(SelStart(), false);
  MoveTo(caret_ - 1, extend);
}

void EditModel::Right(bool extend) {
  if (!extend && HasSelection()) return MoveTo(SelEnd(), false);
  MoveTo(caret_ + 1, extend);
}

void EditModel::Home(bool extend) { MoveTo(0, extend); }
void EditModel::End(bool extend) { MoveTo(static_cast<int>(text_.size()), extend); }

}  // namespace plat
