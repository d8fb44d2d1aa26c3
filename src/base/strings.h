// Text, number and date helpers used throughout the program: comma lists,
// sub-texts, search and replace, patterns, number formatting with the
// program's overflow rule, rounding, dates, XML escaping and the row sorter.
//
// Texts are NUL-terminated 8-bit strings. Helpers that return a text return
// one of their own static buffers (some rotate among a few, see each
// declaration); the result stays valid until that helper has been called as
// many more times as it has buffers, so callers copy it before then. Every
// result is bounded by its buffer and truncated, never overrun.
//
// Helpers that change a caller's text in place take its capacity; the
// template forms deduce it from a character array.
//
// Numbers are always formatted and read in the C locale.
//
// Not re-entrant: the buffers and HelperError are meant for the one thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/colour.h"

// 0 success, -1 past the end of a comma list, -9 number too large. Each
// helper that sets it first sets it to 0.
extern int HelperError;

constexpr int kHelperOk = 0;
constexpr int kHelperEndOfList = -1;
constexpr int kHelperTooLarge = -9;

// ---- Bounded copies and letter case ---------------------------------------

// Copies at most limit - 1 bytes into dst and ends it with a zero; a limit
// of 0 writes nothing. The source may overlap dst. Returns dst.
char* CopyBounded(char* dst, size_t limit, const char* src, size_t n);
char* CopyBounded(char* dst, size_t limit, std::string_view text);
char* CopyBounded(char* dst, size_t limit, const char* text);  // null: ""
template <size_t N>
char* CopyBounded(char (&dst)[N], std::string_view text) {
  return CopyBounded(dst, N, text);
}
template <size_t N>
char* CopyBounded(char (&dst)[N], const char* text) {
  return CopyBounded(dst, N, text);
}

// ASCII capitals, the program's rule for names, keywords and comparisons
// without case; every other byte stays as it is.
constexpr char UpperChar(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
std::string UpperText(std::string_view text);  // no length limit, unlike UpperCase

// ---- Texts ---------------------------------------------------------------

char* JoinStrings(const char* a, const char* b);           // 6 x 2000 bytes
char* SubString(const char* text, int start, int length);  // 4 x 300, start 1-based
char* LeftString(const char* text, int n);                 // 4 x 300
char* RightString(const char* text, int n);                // 4 x 300; n < 0 or > length: all
char* UpperCase(const char* text);                         // 1 x 300
char* CharToString(char c);                                // 2 bytes
char* CharToString2(char c);                               // a second, independent buffer
char* IntToString(int n);                                  // 5 x 50, "%d"

// 1-based position of search in text at or after start, or 0 (also when
// either text is empty). Case-sensitive.
int FindText(const char* search, const char* text, int start);

// Replaces every occurrence of search in text, in place; the replacement is
// never searched again. Without case sensitivity the comparison is made in
// upper case. The result holds at most min(capacity, 1000) - 1 characters.
// Returns 0 (the last position found when the search ends).
int ReplaceText(const char* replacement, const char* search, char* text, int caseSensitive,
                size_t capacity);
template <size_t N>
int ReplaceText(const char* replacement, const char* search, char (&text)[N], int caseSensitive) {
  return ReplaceText(replacement, search, text, caseSensitive, N);
}

// head = the text before the first separator, tail = the text after the
// separator's first character; without one, head = text and tail = "".
// head and tail may be the text's own buffer; each needs room for the text.
void SplitAt(const char* text, char* head, char* tail, const char* separator);

// ---- Comma lists ---------------------------------------------------------
// Fields end at a comma; a double quote toggles quoting (quotes are not
// copied, commas inside quotes belong to the field).

// The field starting at the 1-based position; position moves past its
// comma. Past the end: "" and HelperError = -1. 1 x 1000 bytes.
char* NextCommaField(const char* list, int& position);

// Copies the n-th (1-based) field into out and returns out; "" beyond the
// last field.
char* GetCommaField(int n, char* out, const char* list, size_t outSize);
template <size_t N>
char* GetCommaField(int n, char (&out)[N], const char* list) {
  return GetCommaField(n, out, list, N);
}

// 1-based index of the first field equal to item (exact), or 0.
int FindInCommaList(const char* item, const char* list);

// ---- Patterns and clean-up -----------------------------------------------

// "?" and "!" in the pattern match any one character. Searches from the
// 1-based start unless whole is set or the pattern begins with "!"; those
// require the rest of the text from start to be exactly the pattern.
// Returns a pointer to the match inside text, or null.
const char* FindPattern(const char* pattern, const char* text, int start, int whole);
inline char* FindPattern(const char* pattern, char* text, int start, int whole) {
  return const_cast<char*>(FindPattern(pattern, static_cast<const char*>(text), start, whole));
}

// Copies in to out without the bytes 1 to 8 (cell attribute markers) and
// 128 to 255; in and out may be the same buffer. Returns out. out needs
// room for in.
char* StripControlChars(const char* in, char* out);

// Escapes a text for an XML attribute or element, in place: the clean-up
// of StripControlChars, the control bytes XML does not allow dropped too,
// then & > < ' and " replaced by their entities.
char* XmlEscape(char* text, size_t capacity);
template <size_t N>
char* XmlEscape(char (&text)[N]) {
  return XmlEscape(text, N);
}

// ---- Numbers -------------------------------------------------------------

// At most ten decimals, trailing zeros removed, one kept after the point.
// A magnitude above 9999999999999.0 gives "OVF" with a beep and
// HelperError = -9. 1 x 50 bytes.
char* FormatNumber(double x);
// The length of FormatNumber(x) without printing it (nor beeping); -1 for
// a magnitude above its limit.
int NumberTextLength(double x);
// The length of v's decimal text, its sign included.
int DigitsOf(long v);

// A value above 99999999999.0 becomes -1.0, with a beep and
// HelperError = -9 (the suite's own overflow marker).
double CheckNumberLimit(double& x);

// Round in place through the printed form ("%.*f"). RoundHalfUp adds
// 0.49 / 10^decimals first. Both return the new value.
double RoundNumber(double& x, int decimals);
double RoundHalfUp(double& x, int decimals);

// Rewrites a number text rounded to decimals; a value printing as 0 gives
// "".
char* RoundText(char* text, int decimals, size_t capacity);
template <size_t N>
char* RoundText(char (&text)[N], int decimals) {
  return RoundText(text, decimals, N);
}

// RoundText, then thousands separators, in place.
char* FormatNumberTextWithCommas(char* text, int decimals, size_t capacity);
template <size_t N>
char* FormatNumberTextWithCommas(char (&text)[N], int decimals) {
  return FormatNumberTextWithCommas(text, decimals, N);
}

// "%.*f" with thousands separators. 1 x 100 bytes ("OVF" when it would
// not fit).
char* FormatDoubleWithCommas(double x, int decimals);

// Makes a number text fit a column of width characters (at most width - 1
// of them): rounded to decimals, separators when commas is set and they
// fit, decimals dropped when needed, "OVF" when the whole part does not
// fit. A text that is not a number is left alone; a zero value gives "".
char* FormatNumberInPlace(char* text, int decimals, int width, int commas, size_t capacity);
template <size_t N>
char* FormatNumberInPlace(char (&text)[N], int decimals, int width, int commas) {
  return FormatNumberInPlace(text, decimals, width, commas, N);
}

int Min(int a, int b);
int Max(int a, int b);

// 1..26 give 'A'..'Z', 27 and above 'a', 'b', ... (n + 70).
char ColumnLetter(int n);

// For a cell attribute marker byte 1 to 8 (1 + underline + 2 bold +
// 4 italic): attribute 2 underline, 3 bold, 4 italic, 5 normal.
int MarkerHasAttribute(int marker, int attribute);

// Grey of shade 0 (white) to 25 (black): each component (25 - shade) *
// 255 / 25. Returns out.
COLOUR* ShadeColour(COLOUR* out, int shade);

// ---- Dates and times (local time, C locale) -------------------------------

char* GetTimeText();     // "%I:%M%p", 09:37AM
char* GetDateText();     // "%a %d %b %Y", Thu 17 Dec 2026
char* GetIsoDateTime();  // "%Y-%m-%dT%H:%M:%S"
char* GetShortDate();    // dd/mm/yy

// ---- Others --------------------------------------------------------------

// Fills index[0..count-1] with the 1-based row numbers of table (count rows
// of stride bytes, the key text at the start of each) in sorted order.
// key % 10: 0 texts, 1 numbers, 2 none; key / 10: 0 ascending, 1
// descending. Ties follow the insertion rule: equal texts keep their
// order; equal numbers keep it descending and reverse it ascending.
void SortTable(const char* table, int stride, int count, int key, int* index);

// Yields to the user until the tick count has advanced by ms.
void WaitMilliseconds(unsigned ms);

// The default message beep, then the simple beep.
void BeepIfAllowed();
