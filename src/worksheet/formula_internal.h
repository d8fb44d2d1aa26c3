// Small text and number helpers shared by the formula engine's files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class WS;

namespace formula {

constexpr int kMaxReplacements = 1000;      // per reference expansion
constexpr size_t kMaxExpandedLength = 100000;
constexpr int kMaxValueDepth = 8;           // nested cell values inside one value
constexpr long kNestedValueBudget = 100000;  // nested cell values per outermost value
constexpr double kNumberLimit = 9999999999999.0;

// "%f" and "%.2f" in the C locale.
std::string Fixed(double x, int decimals = 6);
// The number form: ten decimals at most, trailing zeros removed, one kept;
// "OVF" (with a beep) for NaN, infinities and magnitudes beyond the limit.
std::string NumberText(double x);
// NumberText into out, NUL-ended, without a string: its length.
constexpr size_t kNumberTextRoom = 32;
size_t NumberTextInto(double x, char (&out)[kNumberTextRoom]);
// The same, with the number of 1024ths |x| is when that is a whole number
// below 400,000 (its text then has at most ten exact decimals); else -1.
size_t NumberTextInto(double x, char (&out)[kNumberTextRoom], int64_t& steps);
// NumberText of a number below 400,000 in magnitude, from its exact digits
// without printing; false for one it leaves to the printing.
bool QuickNumberText(double x, std::string& text);
// The value of a number text as atof reads it: leading white space, then
// the decimal prefix; 0 when there is none.
double ReadNumber(std::string_view text);
int ReadInt(std::string_view text);

// The file name that a schedule or data-file link names (the link text after
// its backquote and letter: the column character, two key characters, then
// the name). Such a name comes from cell text, which imports and received
// projects supply, so it must stay inside the schedules folder: no "..",
// no leading separator, no drive. False for a name that would leave it.
bool LinkFileNameConfined(std::string_view afterLetter);

// A text the evaluator reads as one number and nothing more: an optional
// sign, then digits and points only. Its value is ReadDecimalPrefix's, with
// no reference to expand.
bool PlainNumberText(std::string_view text);

// WS::CellValue of a cell whose text is a plain number, when nothing else
// (an open workup, a nested value) decides it; false otherwise. children
// false: the caller knows the sheet has no open workup.
bool PlainCellValue(WS& sheet, int row, int column, std::string_view text, double& value, bool children = true);
// PlainCellValue of the loaded row's cell text, through the values kept for
// the row while a recalculation works on it; the caller has seen that no
// open workup stands for the cell.
bool KeptCellValue(WS& sheet, int row, int column, std::string_view text, double& value);

// A column formula read once for a pass over many rows. The forms that only
// combine the row's cells, numbers, operators and "{r,c}" cells build, row
// by row, the very expression text the general path builds and evaluate it
// the same way, without expanding, scanning or allocating per row. So do
// conditionals "?condition;then;else" whose three parts are such forms, and
// a formula that is one call @SUM(THIS, rows, columns) (its arguments read
// once). Anything else (other functions, variables, texts, targets, a cell
// that is a link or holds references) goes the general way. A row whose
// references are all plain numbers is reckoned from their values alone,
// each read once where the row's bytes lie. The compiled form holds the
// columns' places and widths: compile it again when the parameters change
// (a recalculation compiles once per pass).
// The values a number column's short texts were read as during one
// compiled pass (the column's decimals and width fixed), by text: a word
// holding the text, NUL-filled (no text is all NULs). Off once its texts
// seldom came again.
struct VALUEMEMO {
  static constexpr int kBits = 6;
  static constexpr size_t kSlots = size_t{1} << kBits;
  uint64_t keys[kSlots] = {};
  double values[kSlots] = {};
  uint64_t canonical = 0;  // per slot: the text is NumberText's of its value
  uint32_t tries = 0, hits = 0;
  bool on = true;
};

// The loaded row as the compiled formulas read it (formula_numbers.h).
struct ROWREAD;

class COMPILEDFORMULA {
 public:
  // Reads the column's formula; false when it never takes the quick path.
  bool Compile(WS& sheet, int column);
  // The formula's value for the current row, as WS::EvaluateColumnFormula
  // gives it (a conditional sets the sheet's ConditionalText as it does);
  // false when this row must take the general path (nothing has been
  // changed or beeped then).
  bool Evaluate(WS& sheet, int row, double& value);
  // Rows whose value was found from the references' numbers, without the
  // expression text.
  long NumberRows() const { return numberRows_; }
  // After a conditional's Evaluate gave true: whether the sheet's
  // ConditionalText is NumberText of the value (nothing for 0), as the
  // pass prints a number result; false when it is the cell's old text (a
  // false condition without an else). Not yet asked by the pass.
  bool ConditionalTextIsNumber() const { return numberText_; }

 private:
  enum class FORM { kNone, kExpression, kConditional, kSum };
  // The part of a conditional a compiled text stands for: its condition
  // reads "=" and a first "#" or "@" its own way, the other parts a first
  // "@"; and no part keeps or drops a last "!" as a whole formula does.
  enum class PART { kWhole, kCondition, kBranch };
  bool CompileExpression(WS& sheet, int column, const std::string& text, PART part);
  bool CompileConditional(WS& sheet, int column, const std::string& stored);
  bool CompileSum(WS& sheet, int column, const std::string& stored);
  // The texts the references give for the row, checked for what needs the
  // general path; nothing is formatted, beeped or changed.
  bool Gather(WS& sheet, int row);
  // The value from the gathered texts (formatting them may beep).
  double Finish(WS& sheet);
  bool EvaluateConditional(WS& sheet, int row, double& value);
  // A kExpression's row.
  bool EvaluateRow(WS& sheet, int row, double& value);
  bool EvaluateSum(WS& sheet, int row, double& value);
  // Gather and Finish in one step for a row whose references are all plain
  // numbers, each cell's value read once from its text (through the values
  // kept for the row) and never copied: the value Finish's first branch
  // gives. False when this row needs Gather and Finish; nothing but the
  // kept values and the error state (the caller's to put back) is changed.
  // shared: a conditional's values of the columns its parts read; read:
  // the row, asked once for all parts.
  bool QuickValue(WS& sheet, int row, double& value, double* shared, const ROWREAD& read);
  // The value of the row's cell a letter names, as Gather and then Finish's
  // first branch read it; false when they would need more.
  struct REF;
  // canonical, when given: set to the cell's text when NumberText prints
  // the value as that very text, else to nothing.
  // memo: the reference's values of texts read before, or null.
  static bool LetterValue(WS& sheet, const ROWREAD& row, const REF& ref, double& value,
                          std::string_view* canonical = nullptr, VALUEMEMO* memo = nullptr);
  // A brace of the formula names a variable (Gather's first look).
  bool AskedAsVariable(WS& sheet) const;
  FORM form_ = FORM::kNone;
  PART part_ = PART::kWhole;
  bool empty_ = false;  // a part with no text: its value is that of ""
  double emptyValue_ = 0;
  std::vector<COMPILEDFORMULA> parts_;  // condition, then, else
  // @SUM: rows (0 the current row) and columns as the arguments give them.
  int sumRows_[2] = {0, 0};
  int sumColumns_[2] = {0, 0};
  bool sumNothing_ = false;  // an argument gives 0: the call gives nothing
  enum class KIND { kText, kLetter, kCell, kTotal };
  struct TERM {
    KIND kind = KIND::kText;
    std::string text;      // the characters of kText; the brace's name otherwise
    int column = 0;        // the cell's column (kLetter, kCell, kTotal)
    bool relative = false;  // kCell: the row is this row plus offset
    int offset = 0;        // kCell: the row offset, or the row itself
  };
  bool usable_ = false;
  int column_ = 0;
  std::vector<TERM> terms_;
  std::vector<std::string> raw_;         // per term, the texts a row gives that the row does not hold
  std::vector<std::string_view> views_;  // per term, the text a row gives (the row's bytes or raw_)
  bool copyLetters_ = false;             // letters' texts are copied: other rows are read meanwhile
  std::vector<std::string> pieces_;  // per term, those texts as the expression holds them
  std::vector<double> slots_;
  std::string template_;
  // The template as a chain of references and numbers joined by the four
  // operators alone (no brackets, no other operator): the evaluator's result
  // is then reckoned from the chain without reading the template.
  struct LINK {
    char op;        // the operator before the operand ('+' for the first)
    int slot;       // the reference's slot, or -1 for a number
    double number;  // the number's value as the evaluator reads it
  };
  std::vector<LINK> chain_;
  size_t chainSlots_ = 0;  // the references the chain reads
  bool chained_ = false;
  void CompileChain();
  bool SlotsValue(double& value) const { return SlotsValue(slots_.data(), slots_.size(), value); }
  bool SlotsValue(const double* slots, size_t count, double& value) const;
  static double ChainValue(const LINK* link, const LINK* end, const double* slots);
  // A conditional whose parts are chains of letters alone (flat_): its
  // distinct letters, read once per row into the shared values, and per
  // part the chain on those values; single_, a part that is one letter:
  // its place there. canonical_: per shared value, its cell's text when
  // NumberText prints the value as it (LetterValue's canonical).
  bool flat_ = false;
  bool numberText_ = false;  // ConditionalTextIsNumber's
  std::vector<REF> letters_;
  std::vector<LINK> sharedChain_;
  int single_ = -1;
  std::vector<std::string_view> canonical_;
  bool braces_ = false;  // a "{r,c}" term: variables are asked per row
  std::vector<size_t> braceTerms_;  // those terms' places
  // The references of the terms, in order, for QuickValue.
  struct REF {
    KIND kind;
    int column;
    bool relative;
    int offset;
    int share;              // a conditional's letter: its column's place in the shared values, else -1
    bool first;             // the first letter of that column: it reads the value
    size_t at, most, span;  // a letter's or "{r,c}" cell: its offset, longest text and end
    // A letter's column: none, one shown as it stands, a number column, or
    // a quantity whose unit may give it decimals; a number column's
    // decimals, and its width - 1.
    enum FORMOF { kNoColumn, kPlain, kNumber, kQuantity } form;
    int decimals, fit;
    bool wide;  // a number column's cell of at most 16 characters
  };
  std::vector<REF> refs_;
  // Per reference of refs_ (a flat conditional: of letters_).
  std::vector<VALUEMEMO> memos_;
  // QuickValue's reading of a "{r,c}" cell or a total.
  static bool OtherValue(WS& sheet, int row, const REF& ref, double& value);
  // QuickValue's numbers, one per reference (a conditional's: the shared
  // values), sized once.
  std::vector<double> quickSlots_;
  bool numbers_ = false;
  long numberRows_ = 0;
  std::string expr_;
};

// A cell of a row, empty when the row or column does not exist; the sheet
// moves to the row (WS::PeekCell reads without moving).
std::string CellText(WS& sheet, int row, int column);
// Restores the sheet's current row and column when it leaves scope.
class ROWKEEPER {
 public:
  explicit ROWKEEPER(WS& sheet);
  ~ROWKEEPER();
  ROWKEEPER(const ROWKEEPER&) = delete;
  ROWKEEPER& operator=(const ROWKEEPER&) = delete;

 private:
  WS& sheet_;
  int row_, column_;
};

}  // namespace formula
