// The editing rules of the single-line edit control, apart from its window:
// text, selection (anchor and caret), limit, read-only, and what each key
// does. The control applies them and sends its notifications.
#pragma once

#include <string>
#include <string_view>

namespace plat {

class EditModel {
 public:
  const std::string& Text() const { return text_; }
  // Replaces the whole text (cut to the limit); the caret goes to the start.
  void SetText(std::string_view text);
  int Limit() const { return limit_; }
  void SetLimit(int limit);  // 0 or less: the largest limit
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on) { readOnly_ = on; }

  int SelStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
  int SelEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
  int Caret() const { return caret_; }
  bool HasSelection() const { return anchor_ != caret_; }
  // start -1 removes the selection (caret kept); an end beyond the text or
  // negative means the end of the text; the caret goes to end.
  void SetSel(int start, int end);
  void SelectAll() { SetSel(0, -1); }
  std::string SelectedText() const;

  // Editing; each returns true when the text changed. A replacement that
  // would pass the limit is cut to fit (and limitHit is set).
  bool ReplaceSel(std::string_view text);
  bool TypeChar(char c);
  bool Backspace();
  bool Delete();
  bool limitHit = false;

  // Caret movement; extend keeps the anchor (Shift held).
  void Left(bool extend);
  void Right(bool extend);
  void Home(bool extend);
  void End(bool extend);
  void MoveTo(int pos, bool extend);

 private:
  void Clamp();
  std::string text_;
  int limit_ = 32767;
  bool readOnly_ = false;
  int anchor_ = 0;
  int caret_ = 0;
};

}  // namespace plat
