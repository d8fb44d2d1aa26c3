// Tests of the text helpers: rotating result buffers and their bounds,
// search and replace, comma lists, patterns, clean-up and XML escaping, the
// row sorter's tie rules, and the waits and beeps through the frame hooks
// (the date texts declared beside them are in dates_test.cpp).
#include "base/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/frame_hooks.h"
#include "platform/clock.h"

namespace {

// Each helper is called one time more than its ring has buffers, and the raw pointers are
// compared. The ring sizes in the table are part of the contract: callers may hold that many
// results at once, so shrinking a ring breaks them.
TEST(ReturnedTexts, RotatingBuffersKeepTheirResultsForTheirCount) {
  struct Ring {
    const char* name;
    int buffers;
    char* (*call)(int);
  } rings[] = {
      {"JoinStrings", 6, [](int i) { return JoinStrings("j", IntToString(i)); }},
      {"SubString", 4, [](int i) { return SubString(IntToString(i), 1, 5); }},
      {"LeftString", 4, [](int i) { return LeftString(IntToString(i), 5); }},
      {"RightString", 4, [](int i) { return RightString(IntToString(i), 5); }},
      {"IntToString", 5, [](int i) { return IntToString(i); }},
  };
  for (const auto& r : rings) {
    // The pointers are kept rather than copies of the text, since the test is about which buffer
    // each call returns.
    std::vector<char*> results;
    // For JoinStrings i runs from 0 to 6, seven calls on six buffers, so results[6] must be
    // results[0] again.
    for (int i = 0; i <= r.buffers; ++i) results.push_back(r.call(1000 + i));
    // The first result survives buffers - 1 more calls, the next call
    // overwrites it.
    for (int i = 1; i < r.buffers; ++i) EXPECT_NE(results[0], results[i]) << r.name;
    EXPECT_EQ(results[0], results[r.buffers]) << r.name;
    // The extra call reused only the first buffer, so the second result must still read 1001. A
    // search is used instead of an equality because JoinStrings puts a "j" in front.
    EXPECT_NE(std::strstr(results[1], "1001"), nullptr) << r.name;
  }
}

// One call, five in the loop and one more make seven joins on six buffers. The pointer from the
// first call is never assigned again, yet it reads "c3" at the end.
TEST(ReturnedTexts, SevenJoinsInOneExpressionOverwriteTheFirst) {
  const char* first = JoinStrings("a", "1");
  for (int i = 0; i < 5; ++i) JoinStrings("b", "2");
  const char* seventh = JoinStrings("c", "3");
  EXPECT_EQ(first, seventh);
  EXPECT_STREQ(first, "c3");
}

TEST(ReturnedTexts, ResultsAreTruncatedToTheirBuffers) {
  std::string big(1500, 'x');
  // The two halves would make 3000 characters; the join stops at 1999 and still ends in a zero.
  // The other helpers below stop at 299.
  EXPECT_EQ(std::strlen(JoinStrings(big.c_str(), big.c_str())), 1999u);
  EXPECT_EQ(std::strlen(SubString(big.c_str(), 1, 1000)), 299u);
  EXPECT_EQ(std::strlen(LeftString(big.c_str(), 1000)), 299u);
  // A count of -1 asks for the whole text, so here the buffer alone sets the limit.
  EXPECT_EQ(std::strlen(RightString(big.c_str(), -1)), 299u);
  EXPECT_EQ(std::strlen(UpperCase(big.c_str())), 299u);
  // Both results are fetched before either is checked, so the two functions must not share a
  // buffer.
  const char* a = CharToString('a');
  const char* b = CharToString2('b');
  EXPECT_STREQ(a, "a");
  EXPECT_STREQ(b, "b");
}

TEST(BoundedCopies, TruncateTerminateAndAcceptNull) {
  // Six bytes hold five characters and the closing zero, which is why "abcdefgh" comes back as
  // "abcde".
  char buf[6];
  EXPECT_STREQ(CopyBounded(buf, sizeof buf, "abcdefgh"), "abcde");
  EXPECT_STREQ(CopyBounded(buf, sizeof buf, std::string("xy")), "xy");
  EXPECT_STREQ(CopyBounded(buf, sizeof buf, static_cast<const char*>(nullptr)), "");
  EXPECT_STREQ(CopyBounded(buf, sizeof buf, "a\0b", 3), "a");  // the byte count, not the zero, bounds it
  EXPECT_EQ(buf[2], 'b');
  // A marker byte, to show that a size of zero writes not even a terminator.
  buf[0] = 'k';
  CopyBounded(buf, 0, "zz");  // no room: nothing written
  EXPECT_EQ(buf[0], 'k');
  // Source and target overlap here: the text moves two places to the left inside one array, and
  // the copy must not spoil bytes it has yet to read.
  char overlap[8] = "abcdef";
  EXPECT_STREQ(CopyBounded(overlap, sizeof overlap, overlap + 2), "cdef");
}

TEST(LetterCase, OnlyAsciiLettersBecomeCapitals) {
  // The backquote and the brace are the neighbours of a and z in ASCII, so a range that is one too
  // wide shows up here. Bytes above 127 keep their value.
  EXPECT_EQ(UpperText("az AZ 09 {`} \xE0\xFF"), "AZ AZ 09 {`} \xE0\xFF");
  // UpperText returns a std::string and gives back all 400 characters, where UpperCase stops at
  // 299.
  EXPECT_EQ(UpperText(std::string(400, 'q')), std::string(400, 'Q'));  // no limit
  EXPECT_EQ(UpperChar('m'), 'M');
  EXPECT_EQ(UpperChar('@'), '@');
}

TEST(SubTexts, Table) {
  // Positions count from 1. A start of 0, a start past the end or a length of 0 gives an empty
  // text, and a length that runs past the end is cut: 9 characters from position 3 of "abc" give
  // "c".
  struct Case {
    const char* text;
    int start, length;
    const char* sub;
  } subs[] = {{"abcdef", 2, 3, "bcd"}, {"abc", 0, 2, ""}, {"abc", 1, 0, ""},
              {"abc", 4, 1, ""},       {"abc", 3, 9, "c"}, {"", 1, 1, ""}};
  for (const auto& c : subs) EXPECT_STREQ(SubString(c.text, c.start, c.length), c.sub);
  EXPECT_STREQ(LeftString("abc", 2), "ab");
  EXPECT_STREQ(LeftString("abc", 9), "abc");
  EXPECT_STREQ(LeftString("abc", 0), "");
  EXPECT_STREQ(RightString("abcdef", 2), "ef");
  EXPECT_STREQ(RightString("abc", 7), "abc");
  EXPECT_STREQ(RightString("abc", -2), "abc");
  EXPECT_STREQ(UpperCase("Tab 1 \xE9x"), "TAB 1 \xE9X");
}

TEST(Search, FindTextTable) {
  // The result counts from the beginning of the text, not from the start position: searching
  // "abcb" from 3 gives 4. A start of 0 acts like 1, and an empty search text is never found.
  struct Case {
    const char* search;
    const char* text;
    int start, at;
  } cases[] = {{"b", "abcb", 1, 2}, {"b", "abcb", 3, 4}, {"b", "abcb", 5, 0}, {"", "abc", 1, 0},
               {"a", "", 1, 0},     {"B", "abc", 1, 0},  {"bc", "abc", 0, 2}};
  for (const auto& c : cases) EXPECT_EQ(FindText(c.search, c.text, c.start), c.at) << c.search << "/" << c.text;
}

TEST(Search, ReplaceTextTable) {
  // With caseSensitive at 0 the search ignores case but the replacement goes in exactly as
  // written, so "JOB2" stays in capitals. An empty search text leaves the text alone.
  struct Case {
    const char* replacement;
    const char* search;
    const char* text;
    int caseSensitive;
    const char* result;
  } cases[] = {
      {"X", "a", "banana", 1, "bXnXnX"},
      {"aa", "a", "aba", 1, "aabaa"},  // the replacement is not searched again
      {"", "an", "banana", 1, "ba"},
      {"o", "A", "banana", 1, "banana"},
      {"o", "A", "bAnana", 0, "bonono"},
      {"JOB2", "job1", "Job1x", 0, "JOB2x"},
      {"x", "", "abc", 1, "abc"},
  };
  for (const auto& c : cases) {
    // ReplaceText edits in place, so each row works on a writable copy with room to grow.
    char text[100];
    std::snprintf(text, sizeof text, "%s", c.text);
    EXPECT_EQ(ReplaceText(c.replacement, c.search, text, c.caseSensitive), 0);
    EXPECT_STREQ(text, c.result) << c.text;
  }
  // Four replacements would need 12 characters; the array of 8 keeps seven of them and the zero.
  char small[8] = "aaaa";
  ReplaceText("bbb", "a", small, 1);
  EXPECT_STREQ(small, "bbbbbbb");  // held to the caller's buffer
}

TEST(Search, SplitAtKeepsTheRestAfterTheFirstSeparator) {
  char text[20] = "x;;y";
  char tail[20];
  // Head and source are the same array, so the tail has to come out right although the head is
  // written over the text it was cut from.
  SplitAt(text, text, tail, ";");  // head in the text's own buffer
  EXPECT_STREQ(text, "x");
  EXPECT_STREQ(tail, ";y");
  char head[20];
  // The tail still holds ";y" from the split above, so the empty result shows that it is cleared
  // when no separator is found.
  SplitAt("none", head, tail, ";");
  EXPECT_STREQ(head, "none");
  EXPECT_STREQ(tail, "");
}

// Reads a list to its end through NextCommaField, which moves the position forward itself and
// reports through the global HelperError. The last error is handed back so that a caller can tell
// a proper end from a stop by the guard, which leaves it at 0.
std::vector<std::string> AllFields(const char* list, int* finalError) {
  std::vector<std::string> out;
  int position = 1;
  for (int guard = 0; guard < 100; ++guard) {
    std::string f = NextCommaField(list, position);
    // The error must be read before the field is stored: the call that meets the end also returns
    // a text, and that one is no field.
    if (HelperError != 0) break;
    out.push_back(f);
  }
  *finalError = HelperError;
  return out;
}

TEST(CommaLists, NextCommaFieldTable) {
  // An empty field between two commas counts, but a comma at the end opens no further field: "a,"
  // gives one. Quotes protect commas and are dropped, and an unclosed quote runs to the end of the
  // list.
  struct Case {
    const char* list;
    std::vector<std::string> fields;
  } cases[] = {
      {"a,,b", {"a", "", "b"}},
      {"x,\"1,2\",y", {"x", "1,2", "y"}},
      {"a,", {"a"}},
      {"", {}},
      {"\"open,quote", {"open,quote"}},
  };
  for (const auto& c : cases) {
    int err = 0;
    EXPECT_EQ(AllFields(c.list, &err), c.fields) << c.list;
    EXPECT_EQ(err, kHelperEndOfList);
  }
  std::string longField(1500, 'z');
  int position = 1;
  EXPECT_EQ(std::strlen(NextCommaField(longField.c_str(), position)), 999u);
}

TEST(CommaLists, GetCommaFieldAndFindInCommaList) {
  // Fields count from 1, and a number outside the list gives an empty text, the same as a field
  // that is empty.
  struct Case {
    int n;
    const char* list;
    const char* field;
  } cases[] = {{1, "a,b,c", "a"}, {3, "a,b,c", "c"}, {4, "a,b,c", ""}, {2, "x,\"1,2\",y", "1,2"},
               {2, "a,,b", ""},   {0, "a", ""},      {2, "a,\"b", "b"}};
  for (const auto& c : cases) {
    char out[40];
    EXPECT_STREQ(GetCommaField(c.n, out, c.list), c.field) << c.n << " of " << c.list;
  }
  // Three bytes leave room for two characters, so the field is cut to the caller's array.
  char tiny[3];
  EXPECT_STREQ(GetCommaField(1, tiny, "abcdef,g"), "ab");

  EXPECT_EQ(FindInCommaList("b", "a,b,c"), 2);
  EXPECT_EQ(FindInCommaList("B", "a,b,c"), 0);
  // An empty search text matches only a field that is really empty, here the second; "a,b" has
  // none and gives 0. Letter case counts.
  EXPECT_EQ(FindInCommaList("", "a,,b"), 2);
  EXPECT_EQ(FindInCommaList("", "a,b"), 0);
  EXPECT_EQ(FindInCommaList("celldir", "BackUp,celldir"), 2);
}

TEST(Patterns, FindPatternTable) {
  // A question mark stands for any one character, and whole asks for a match that covers the
  // entire text: "an" then fails in "banana". Letter case counts.
  struct Case {
    const char* pattern;
    const char* text;
    int start, whole;
    int at;  // 1-based position of the match, 0 none
  } cases[] = {
      {"an", "banana", 1, 0, 2}, {"an", "banana", 3, 0, 4},  {"a?a", "banana", 1, 0, 2},
      {"?n", "banana", 1, 0, 2}, {"an", "banana", 1, 1, 0},  {"banana", "banana", 1, 1, 1},
      {"!anana", "banana", 1, 0, 1}, {"!anan", "banana", 1, 0, 0}, {"", "abc", 1, 0, 0},
      {"a", "abc", 4, 0, 0},     {"cd", "abc", 1, 0, 0},     {"na", "banana", 6, 0, 0},
      {"ANA", "banana", 1, 0, 0},
  };
  for (const auto& c : cases) {
    const char* p = FindPattern(c.pattern, c.text, c.start, c.whole);
    // The returned pointer points into the text itself, so the difference plus one is the
    // position; null becomes 0.
    EXPECT_EQ(p ? static_cast<int>(p - c.text) + 1 : 0, c.at) << c.pattern << " in " << c.text;
  }
}

TEST(CleanUp, StripControlCharsDropsMarkersAndHighBytes) {
  // The literal is split because a hex escape takes in every hex digit after it: "\x02b" would be
  // read as one number.
  char text[20] = "a\x02" "b\xE9" "c\t\x7F";
  EXPECT_STREQ(StripControlChars(text, text), "abc\t\x7F");
}

TEST(CleanUp, XmlEscapeTable) {
  // Escaping is not idempotent: the "&" of an existing "&amp;" is escaped once more, so a text
  // must pass through only once.
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"a&b<c>'d'", "a&amp;b&lt;c&gt;&apos;d&apos;"},
      {"say \"hi\"", "say &quot;hi&quot;"},
      {"\x01m\xB2 \xA3", "m "},  // markers and bytes above 127 go
      {"a\x0B\x0C\x1F" "b\tc\r\n", "ab\tc\r\n"},
      {"&amp;", "&amp;amp;"},
      {"  keep blanks  ", "  keep blanks  "},
  };
  for (const auto& c : cases) {
    char text[100];
    std::snprintf(text, sizeof text, "%s", c.in);
    EXPECT_STREQ(XmlEscape(text), c.out) << c.in;
  }
  // Nine characters fit. "a&amp;b" takes seven and the next entity needs five more, so the output
  // ends there and the "c" after it is dropped too.
  char small[10] = "a&b&c";
  EXPECT_STREQ(XmlEscape(small), "a&amp;b");  // no entity is cut in half
}

// The insertion the row sorter is defined by, as a reference.
std::vector<int> InsertionSort(const std::vector<std::string>& rows, int key) {
  // The last digit of the key picks the comparison and the tens digit the direction: 11 is
  // numbers, descending. Kind 0 compares text, kind 2 only the order of the rows.
  const int kind = key % 10;
  const bool desc = key / 10 != 0;
  std::vector<int> index;
  for (int r = 1; r <= static_cast<int>(rows.size()); ++r) {
    // A row that beats none goes to the end, so strict comparisons keep equal rows in order.
    // Ascending numbers use <= instead, which puts a new row in front of its equals: 5, 3, 5, 10,
    // 3 ends as rows 5, 2, 3, 1, 4.
    size_t at = index.size();
    if (r > 1) {
      for (size_t j = 0; j < index.size(); ++j) {
        const std::string& a = rows[static_cast<size_t>(r - 1)];
        const std::string& b = rows[static_cast<size_t>(index[j] - 1)];
        bool beats = false;
        if (kind == 0) beats = desc ? a > b : a < b;
        if (kind == 1) beats = desc ? std::stod(a) > std::stod(b) : std::stod(a) <= std::stod(b);
        if (kind == 2) beats = desc;
        if (beats) {
          at = j;
          break;
        }
      }
    }
    index.insert(index.begin() + static_cast<long>(at), r);
  }
  return index;
}

// Packs the rows into fixed-width records, as SortTable takes them, and returns 1-based row
// numbers. The zero fill supplies the terminators, so a row must be shorter than the stride: at
// most seven characters by default.
std::vector<int> Sorted(const std::vector<std::string>& rows, int key, int stride = 8) {
  std::vector<char> table(rows.size() * static_cast<size_t>(stride), '\0');
  for (size_t i = 0; i < rows.size(); ++i) std::memcpy(&table[i * static_cast<size_t>(stride)], rows[i].c_str(), rows[i].size());
  std::vector<int> index(rows.size());
  SortTable(table.data(), stride, static_cast<int>(rows.size()), key, index.data());
  return index;
}

TEST(RowSorter, TieRules) {
  const std::vector<std::string> texts = {"b", "a", "b", "c", "a"};
  EXPECT_EQ(Sorted(texts, 0), (std::vector<int>{2, 5, 1, 3, 4}));
  EXPECT_EQ(Sorted(texts, 10), (std::vector<int>{4, 1, 3, 2, 5}));
  const std::vector<std::string> numbers = {"5", "3", "5", "10", "3"};
  EXPECT_EQ(Sorted(numbers, 1), (std::vector<int>{5, 2, 3, 1, 4}));  // equal values reversed
  EXPECT_EQ(Sorted(numbers, 11), (std::vector<int>{4, 1, 3, 2, 5}));
  EXPECT_EQ(Sorted(numbers, 2), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Sorted(numbers, 12), (std::vector<int>{5, 4, 3, 2, 1}));
  // Bytes compare unsigned: capitals first, then small letters, then 8-bit.
  EXPECT_EQ(Sorted({"Bx", "ax", "Cx", "\xE9x"}, 0), (std::vector<int>{1, 3, 2, 4}));
}

TEST(RowSorter, MatchesTheInsertionRuleOnRandomTables) {
  // The fixed seed repeats the same tables on every run, so a failure can be reproduced.
  std::mt19937 rng(7);
  for (int trial = 0; trial < 200; ++trial) {
    std::vector<std::string> rows(1 + rng() % 30);
    // Values from -3 to 3, with or without ".5", give just 14 different texts for up to 30 rows.
    // Ties are therefore frequent, and they are where a faster sort would differ from the
    // reference.
    for (auto& r : rows) r = std::to_string(static_cast<int>(rng() % 7) - 3) + (rng() % 2 ? ".5" : "");
    for (int key : {0, 10, 1, 11, 2, 12})
      ASSERT_EQ(Sorted(rows, key), InsertionSort(rows, key)) << "key " << key;
  }
}

// The hooks and the clock mode are shared by the whole process, so they are reset on both sides of
// a test; Clear makes the beep count start from zero.
class HookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetFrameHooks(nullptr);
    DefaultFrameHooks().Clear();
  }
  void TearDown() override {
    SetFrameHooks(nullptr);
    plat::UseManualClock(false);
  }
};

// Each pass of the loop takes a while.
class SlowYieldHooks : public RECORDINGFRAMEHOOKS {
 public:
  void YieldToUser() override {
    ++yields;
    // The manual clock stands still by itself, so the yield has to move it or the wait would not
    // end. Steps of 30 pass 100 at the fourth yield, hence the upper bound of 4 below.
    plat::AdvanceClock(30);
  }
  int yields = 0;
};

TEST_F(HookTest, WaitMillisecondsYieldsUntilTheTimeHasPassed) {
  plat::UseManualClock(true);
  plat::SetManualTicks(1000);
  SlowYieldHooks hooks;
  SetFrameHooks(&hooks);
  WaitMilliseconds(100);
  EXPECT_GE(plat::TickCount() - 1000, 100u);
  EXPECT_GE(hooks.yields, 1);
  EXPECT_LE(hooks.yields, 4);
  // With nothing to yield to, the default idle wait moves the manual clock.
  SetFrameHooks(nullptr);
  const uint32_t before = plat::TickCount();
  WaitMilliseconds(5000);
  EXPECT_EQ(plat::TickCount() - before, 5000u);
}

TEST_F(HookTest, BeepIfAllowedUsesTheDoubleBeep) {
  BeepIfAllowed();
  EXPECT_EQ(DefaultFrameHooks().BeepCount, 1);
  EXPECT_EQ(DefaultFrameHooks().LastBeepKind, 100);
}

}  // namespace
