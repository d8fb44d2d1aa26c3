// Text helpers: sub-texts, search and replace, comma lists, patterns, the
// character clean-up, XML escaping, the row sorter, and the waits and beeps
// that go through the framework hooks.
#include "base/strings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/frame_hooks.h"
#include "platform/clock.h"
#include "platform/files.h"

// These helpers work on NUL-terminated bytes and count positions from 1, with 0 meaning not found.
// Results handed back as pointers sit in static buffers filled through CopyBounded, which cuts
// text that does not fit. Code that rewrites a caller's buffer builds the new text in a
// std::string first, so source and destination can be the same memory. HelperError carries the
// end-of-list signal from NextCommaField to FindInCommaList, which stops on it. The sorter orders
// row numbers and leaves the table itself unmoved.
int HelperError = 0;

char* CopyBounded(char* dst, size_t limit, const char* src, size_t n) {
  if (limit == 0) return dst;
  // One byte is held back for the terminator; testing the limit for 0 beforehand keeps limit - 1
  // from wrapping to a huge unsigned value.
  if (n > limit - 1) n = limit - 1;
  std::memmove(dst, src, n);
  dst[n] = '\0';
  return dst;
}

char* CopyBounded(char* dst, size_t limit, std::string_view text) {
  return CopyBounded(dst, limit, text.data(), text.size());
}

char* CopyBounded(char* dst, size_t limit, const char* text) {
  return text ? CopyBounded(dst, limit, text, std::strlen(text)) : CopyBounded(dst, limit, "", 0);
}

std::string UpperText(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperChar(c);
  return out;
}

namespace {

// A helper's ring of result buffers; Next() advances before use, so the
// first call takes buffer 1.
template <int Count, int Size>
struct Ring {
  char buf[Count][Size] = {};
  int index = 0;
  char* Next() {
    // With a Count of 4 the buffers are handed out as 1, 2, 3, 0 and then 1 again, so the fifth
    // call overwrites the first result.
    index = (index + 1) % Count;
    return buf[index];
  }
};

}  // namespace

char* JoinStrings(const char* a, const char* b) {
  static Ring<6, 2000> ring;
  char* out = ring.Next();
  size_t na = std::strlen(a);
  CopyBounded(out, 2000, a, na);
  // The length is measured after the copy because a may have been cut. It is at most 1999, so the
  // room left for b is at least 1 and the terminator still fits.
  size_t used = std::strlen(out);
  CopyBounded(out + used, 2000 - used, b, std::strlen(b));
  return out;
}

char* SubString(const char* text, int start, int length) {
  static Ring<4, 300> ring;
  char* out = ring.Next();
  out[0] = '\0';
  int len = static_cast<int>(std::strlen(text));
  if (start < 1 || length < 1 || start > len) return out;
  // Clips the request to what remains after start: for "abcdef" with start 5 and length 9, min(9,
  // 6 - 5 + 1) gives 2, so "ef" is returned.
  int n = std::min(length, len - start + 1);
  return CopyBounded(out, 300, text + start - 1, static_cast<size_t>(n));
}

char* LeftString(const char* text, int n) {
  static Ring<4, 300> ring;
  char* out = ring.Next();
  out[0] = '\0';
  if (n < 1) return out;
  size_t len = std::strlen(text);
  return CopyBounded(out, 300, text, std::min(len, static_cast<size_t>(n)));
}

char* RightString(const char* text, int n) {
  static Ring<4, 300> ring;
  char* out = ring.Next();
  size_t len = std::strlen(text);
  // Compared as unsigned: a negative count asks for the whole text.
  size_t count = static_cast<size_t>(static_cast<unsigned>(n));
  if (count >= len) return CopyBounded(out, 300, text, len);
  return CopyBounded(out, 300, text + len - count, count);
}

char* UpperCase(const char* text) {
  static char out[300];
  // The capitals are made in a separate string before the buffer is written, so text may itself be
  // an earlier result of this helper.
  std::string s = UpperText(text);
  return CopyBounded(out, sizeof out, s);
}

char* CharToString(char c) {
  static char out[2];
  out[0] = c;
  out[1] = '\0';
  return out;
}

char* CharToString2(char c) {
  static char out[2];
  out[0] = c;
  out[1] = '\0';
  return out;
}

char* IntToString(int n) {
  static Ring<5, 50> ring;
  char* out = ring.Next();
  plat::FormatC(out, 50, "%d", n);
  return out;
}

int FindText(const char* search, const char* text, int start) {
  if (!*search || !*text) return 0;
  int len = static_cast<int>(std::strlen(text));
  if (start < 1) start = 1;
  if (start > len) return 0;
  const char* p = std::strstr(text + start - 1, search);
  // The position counts from the beginning of text, not from start: looking for "b" in "abcb" from
  // 3 gives 4.
  return p ? static_cast<int>(p - text) + 1 : 0;
}

// Each pass finds one match, rebuilds the whole text around it and writes it back, until FindText
// reports 0. An empty search therefore ends at once and leaves text unchanged. The lengths of
// search and replacement are measured once, so neither may lie inside text.
int ReplaceText(const char* replacement, const char* search, char* text, int caseSensitive,
                size_t capacity) {
  if (capacity == 0) return 0;
  const size_t limit = std::min<size_t>(capacity, 1000);
  const size_t searchLen = std::strlen(search);
  const size_t replLen = std::strlen(replacement);
  std::string upperSearch = UpperText(search);
  int position = 1;
  int p = 0;
  for (;;) {
    if (caseSensitive) {
      p = FindText(search, text, position);
    } else {
      // Made anew on each pass because text has changed. Upper-casing keeps every byte in its
      // place, so a position found in the copy is valid in the original.
      std::string upperText = UpperText(text);
      p = FindText(upperSearch.c_str(), upperText.c_str(), position);
    }
    if (p == 0) break;
    std::string work(text, static_cast<size_t>(p - 1));
    work.append(replacement, replLen);
    work.append(text + p - 1 + searchLen);
    CopyBounded(text, limit, work);
    // Resuming behind the inserted text keeps the loop finite when the replacement contains
    // search: turning "a" into "aa" in "ba" finds 2, continues from 4, and stops because the text
    // is now 3 long.
    position = p + static_cast<int>(replLen);
  }
  return p;
}

void SplitAt(const char* text, char* head, char* tail, const char* separator) {
  std::string whole(text);
  int p = FindText(separator, text, 1);
  if (p == 0) {
    std::memmove(head, whole.c_str(), whole.size() + 1);
    tail[0] = '\0';
    return;
  }
  // Both parts are taken from the copy before either output is written, since head or tail may be
  // the buffer text points to.
  std::string h = whole.substr(0, static_cast<size_t>(p - 1));
  // The 1-based p used as a 0-based offset skips exactly one character: "a::b" split at "::" has p
  // = 2 and leaves ":b" in tail.
  std::string t = whole.substr(static_cast<size_t>(p));
  std::memmove(head, h.c_str(), h.size() + 1);
  std::memmove(tail, t.c_str(), t.size() + 1);
}

// The caller starts position at 1 and passes it back unchanged to walk the list. For "a,,b" the
// calls give "a", "" and "b", moving position to 3, 4 and 5; the next call reports the end. An
// empty field is told from the end only by HelperError. A list ending in a comma gives no extra
// empty field, because position is then already past the length.
char* NextCommaField(const char* list, int& position) {
  static char out[1000];
  HelperError = kHelperOk;
  out[0] = '\0';
  int len = static_cast<int>(std::strlen(list));
  if (position < 1) position = 1;
  if (position > len) {
    HelperError = kHelperEndOfList;
    return out;
  }
  size_t n = 0;
  bool quoted = false;
  while (position <= len) {
    char c = list[position - 1];
    ++position;
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == ',' && !quoted) break;
    // Characters beyond the buffer are dropped, but the scan goes on to the comma, so the next
    // call still starts at a field boundary.
    if (n < sizeof out - 1) out[n++] = c;
  }
  out[n] = '\0';
  return out;
}

// Scans from the start on each call and leaves HelperError alone, so an empty field and a missing
// one look the same. The output is cleared before list is read, so the two must not share a
// buffer.
char* GetCommaField(int n, char* out, const char* list, size_t outSize) {
  if (outSize == 0) return out;
  out[0] = '\0';
  if (n < 1) return out;
  int field = 1;
  size_t used = 0;
  bool quoted = false;
  for (const char* p = list; *p; ++p) {
    char c = *p;
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == ',' && !quoted) {
      if (field == n) break;
      ++field;
      continue;
    }
    if (field == n && used < outSize - 1) out[used++] = c;
  }
  out[used] = '\0';
  return out;
}

// The fields are read through NextCommaField's single buffer, so item must not be a pointer that
// helper returned: the first call would overwrite it. A miss leaves HelperError at the end-of-list
// value.
int FindInCommaList(const char* item, const char* list) {
  int position = 1;
  for (int index = 1;; ++index) {
    const char* field = NextCommaField(list, position);
    if (HelperError != kHelperOk) return 0;
    if (std::strcmp(field, item) == 0) return index;
  }
}

const char* FindPattern(const char* pattern, const char* text, int start, int whole) {
  if (!*pattern) return nullptr;
  int len = static_cast<int>(std::strlen(text));
  if (start < 1) start = 1;
  if (start > len) return nullptr;
  const bool anchored = whole || pattern[0] == '!';
  // Jumping ahead with strchr works only when the pattern starts with a literal; a leading "?" has
  // to try each position in turn.
  const bool seek = !(anchored || pattern[0] == '?');
  const char* candidate = text + start - 1;
  for (;;) {
    if (seek) {
      candidate = std::strchr(candidate, pattern[0]);
      if (!candidate) return nullptr;
    }
    const char* t = candidate;
    const char* p = pattern;
    bool mismatch = false;
    for (; *p; ++p, ++t) {
      // Later candidates have even less text left, so the whole search can end here, not just this
      // attempt.
      if (!*t) return nullptr;  // the text ended first
      if (*p == '?' || *p == '!') continue;
      if (*p != *t) {
        mismatch = true;
        break;
      }
    }
    if (!mismatch) {
      // An anchored match must use up the text: "a?" with whole set fails on "abc" because "c" is
      // left over.
      if (anchored && *t) return nullptr;
      return candidate;
    }
    if (anchored) return nullptr;
    ++candidate;
    if (!*candidate) return nullptr;
  }
}

// Collecting into a separate string first lets in and out be the same buffer; the result is never
// longer than the input.
char* StripControlChars(const char* in, char* out) {
  std::string kept;
  for (const char* p = in; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if ((c >= 1 && c <= 8) || c >= 128) continue;
    kept.push_back(static_cast<char>(c));
  }
  std::memmove(out, kept.c_str(), kept.size() + 1);
  return out;
}

char* XmlEscape(char* text, size_t capacity) {
  if (capacity == 0) return text;
  StripControlChars(text, text);
  std::string out;
  for (const char* p = text; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    // Control bytes other than tab, LF and CR are not allowed in XML.
    if (c < 32 && c != 9 && c != 10 && c != 13) continue;
    const char* piece;
    char one[2] = {static_cast<char>(c), '\0'};
    switch (c) {
      case '&': piece = "&amp;"; break;
      case '>': piece = "&gt;"; break;
      case '<': piece = "&lt;"; break;
      case '\'': piece = "&apos;"; break;
      case '"': piece = "&quot;"; break;
      default: piece = one; break;
    }
    size_t n = std::strlen(piece);
    // Never cut an entity in half: stop at the last whole piece that fits.
    if (out.size() + n > capacity - 1) break;
    out.append(piece, n);
  }
  // The loop kept the length to capacity - 1 at most, so the copy with its terminator fits.
  std::memcpy(text, out.c_str(), out.size() + 1);
  return text;
}

// Only row numbers are sorted, and index needs room for count of them. With count or stride below
// 1 it is left untouched.
void SortTable(const char* table, int stride, int count, int key, int* index) {
  if (count < 1 || stride < 1) return;
  // A key of 11 splits into kind 1 and descending, that is, numbers from largest to smallest.
  const int kind = key % 10;
  const bool descending = key / 10 != 0;
  std::vector<int> rows(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) rows[static_cast<size_t>(i)] = i + 1;
  auto rowText = [&](int r) { return table + static_cast<size_t>(r - 1) * static_cast<size_t>(stride); };
  // Inserting each row in front of the first entry it beats is a stable
  // sort for texts (both directions) and for descending numbers; for
  // ascending numbers equal values end up in reverse input order; "none"
  // keeps the order ascending and reverses it descending.
  if (kind == 0) {
    auto cmp = [&](int a, int b) {
      return std::strncmp(rowText(a), rowText(b), static_cast<size_t>(stride));
    };
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
      return descending ? cmp(a, b) > 0 : cmp(a, b) < 0;
    });
  } else if (kind == 1) {
    // One extra element lets the 1-based row number serve directly as the subscript. Parsing ahead
    // of the sort reads each number once instead of at every comparison.
    std::vector<double> value(static_cast<size_t>(count) + 1);
    for (int r = 1; r <= count; ++r) {
      // The key may fill its row without a terminator, so its length is capped at stride before
      // parsing.
      std::string s(rowText(r), strnlen(rowText(r), static_cast<size_t>(stride)));
      value[static_cast<size_t>(r)] = plat::ParseDoubleC(s.c_str());
    }
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
      double va = value[static_cast<size_t>(a)], vb = value[static_cast<size_t>(b)];
      if (descending) return va > vb;
      if (va != vb) return va < vb;
      // Putting the higher row number first reverses ties: values 5, 3, 5 give rows 2, 3, 1
      // ascending, while descending gives 1, 3, 2.
      return a > b;
    });
  } else if (descending) {
    std::reverse(rows.begin(), rows.end());
  }
  std::copy(rows.begin(), rows.end(), index);
}

void WaitMilliseconds(unsigned ms) {
  const uint32_t start = plat::TickCount();
  for (;;) {
    FrameHooks().YieldToUser();
    // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is 32
    // elapsed.
    uint32_t elapsed = plat::TickCount() - start;
    if (elapsed >= ms) break;
    // Reached only while elapsed is below ms, so the remaining time cannot wrap. The loop measures
    // again afterwards, so an idle wait that ends early does not shorten the total; a wait of 0
    // still yields once.
    FrameHooks().WaitIdle(ms - elapsed);
  }
}

void BeepIfAllowed() { FrameHooks().BeepKind(100); }
