// Password scrambling and its key tables.
#include "app/passwords.h"

#include <cstdio>
#include <cstring>

#include "base/recfile.h"
#include "platform/files.h"

// Turns passwords into their stored form and back by adding or subtracting one key byte per
// character, modulo 256. The three tables sit in gKeys, which starts with the defaults and is
// replaced as a set from a key file. Scrambling and both unscramblings go through Apply, each with
// its own table and static buffer, so one result does not overwrite another's. StorablePassword
// tests a password before scrambling it, because some scrambled bytes cannot be stored.
const char kPasswordKeyFile[] = "Brondel.passwordkeys";

namespace {

// Our own defaults; byte 0 of each table takes no part.
constexpr PASSWORDKEYS kDefaultKeys = {
    {0, 17, 41, 3, 29, 11, 53, 7, 37, 23, 5, 47, 19, 31, 13, 43, 2, 59, 27, 9, 61, 15, 33, 21, 39, 6, 51, 25},
    {0, 17, 41, 3, 29, 11, 53, 7, 37, 23, 5, 47, 19, 31, 13, 43, 2, 59, 27, 9, 61, 15, 33, 21, 39, 6, 51, 25},
    {0, 9, 22, 35, 48, 61, 14, 27, 40, 53, 6, 19, 32, 45, 58, 11, 24, 37, 50, 3, 16, 29, 42, 55, 8, 21, 34, 47},
};

PASSWORDKEYS gKeys = kDefaultKeys;

int Length(const char* text) {
  int n = text ? static_cast<int>(strnlen(text, kPasswordMax + 1)) : 0;
  return n > kPasswordMax ? kPasswordMax : n;
}

// Character i takes key[i + 1], so 27 characters use up the table. With key 17, 250 becomes 267 &
// 0xFF = 11, and unscrambling gives 11 - 17 = -6, & 0xFF = 250 again. out needs room for 28 bytes.
char* Apply(const char* text, const unsigned char* key, int sign, char* out) {
  int n = Length(text);
  for (int i = 0; i < n; ++i)
    out[i] = static_cast<char>((static_cast<unsigned char>(text[i]) + sign * key[i + 1]) & 0xFF);
  out[n] = 0;
  return out;
}

int ParseTable(const char* line, unsigned char* table) {
  const char* p = line;
  for (int i = 0; i < kPasswordKeySize; ++i) {
    const char* end = nullptr;
    long v = plat::ParseLongC(p, &end);
    if (end == p || v < 0 || v > 255) return 0;
    table[i] = static_cast<unsigned char>(v);
    p = end;
    while (*p == ' ') ++p;
    // A comma must follow each number but the last; text after the 28th number is ignored.
    if (i + 1 < kPasswordKeySize) {
      if (*p != ',') return 0;
      ++p;
    }
  }
  return 1;
}

}  // namespace

PASSWORDKEYS& PasswordKeys() { return gKeys; }
void ResetPasswordKeys() { gKeys = kDefaultKeys; }

int ReadPasswordKeys(const char* fileName) {
  RECFILE f;
  if (!f.Open(fileName, RF_READ)) return 0;
  PASSWORDKEYS keys{};
  char line[400];
  int ok = 1;
  unsigned char* tables[3] = {keys.scramble, keys.unscramble1, keys.unscramble2};
  for (unsigned char* t : tables) {
    f.ReadLine(line);
    if (!ParseTable(line, t)) ok = 0;
  }
  f.Close();
  // ParseTable can leave a table half filled, so the new tables go live only when all three
  // parsed.
  if (ok) gKeys = keys;
  return ok;
}

int WritePasswordKeys(const char* fileName) {
  RECFILE f;
  if (!f.Open(fileName, RF_CREATE)) return 0;
  const unsigned char* tables[3] = {gKeys.scramble, gKeys.unscramble1, gKeys.unscramble2};
  int ok = 1;
  for (const unsigned char* t : tables) {
    char line[200];
    size_t used = 0;
    for (int i = 0; i < kPasswordKeySize; ++i)
      used += static_cast<size_t>(std::snprintf(line + used, sizeof line - used, i ? ",%u" : "%u", t[i]));
    ok &= f.WriteLine(line);
  }
  f.Close();
  return ok;
}

char* ScramblePassword(const char* text) {
  static char out[kPasswordMax + 2];
  return Apply(text, gKeys.scramble, 1, out);
}

char* UnscramblePassword(const char* stored) {
  static char out[kPasswordMax + 2];
  return Apply(stored, gKeys.unscramble1, -1, out);
}

char* UnscramblePassword2(const char* stored) {
  static char out[kPasswordMax + 2];
  return Apply(stored, gKeys.unscramble2, -1, out);
}

int PasswordCanBeStored(const char* text) {
  int n = Length(text);
  for (int i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>((static_cast<unsigned char>(text[i]) + gKeys.scramble[i + 1]) & 0xFF);
    // A zero byte would cut the stored text short: with key 17, a first character of 239 gives 256
    // & 0xFF = 0.
    if (c == 0 || c == '"' || c == '\r' || c == '\n') return 0;
  }
  return 1;
}

int StorablePassword(const char* text, char* out, int size) {
  if (!out || size <= 0) return 0;
  out[0] = 0;
  if (!PasswordCanBeStored(text)) return 0;
  const char* stored = ScramblePassword(text);
  // The closing zero needs a byte too: 27 characters take a size of at least 28.
  if (static_cast<int>(std::strlen(stored)) >= size) return 0;
  std::snprintf(out, static_cast<size_t>(size), "%s", stored);
  return 1;
}
