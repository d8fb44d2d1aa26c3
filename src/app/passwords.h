// The scrambled form in which the suite stores project passwords. It is a
// compatibility form, not protection: the key tables are a setting
// ("Brondel.passwordkeys" in the program folder, three lines of 28 numbers
// 0..255 separated by commas: the scrambling table and the two tables
// unscrambling tries), so that projects shared with the sibling modules
// verify with their tables. The clear text is never logged or shown.
#pragma once

constexpr int kPasswordKeySize = 28;
constexpr int kPasswordMax = 27;
extern const char kPasswordKeyFile[];

struct PASSWORDKEYS {
  unsigned char scramble[kPasswordKeySize];
  unsigned char unscramble1[kPasswordKeySize];
  unsigned char unscramble2[kPasswordKeySize];
};

// The tables in use (the defaults until a key file is read).
PASSWORDKEYS& PasswordKeys();
void ResetPasswordKeys();
// Reads the key file; 1 when all three tables were read from it, 0 when it
// is missing or malformed (the defaults stay).
int ReadPasswordKeys(const char* fileName = kPasswordKeyFile);
// Writes the tables in use.
int WritePasswordKeys(const char* fileName = kPasswordKeyFile);

// At most 27 characters, in static buffers valid until the next call.
char* ScramblePassword(const char* text);
char* UnscramblePassword(const char* stored);
char* UnscramblePassword2(const char* stored);
// 0 when the scrambled form of a new password would hold a byte that the
// quoted settings texts cannot keep (0, a double quote, CR or LF).
int PasswordCanBeStored(const char* text);
// The stored form of a new password (at most 27 characters taken) into
// out; 0 and out emptied when it cannot be stored.
int StorablePassword(const char* text, char* out, int size);
