// The password key tables from their file, and the scrambling they drive.
#include <cstring>
#include <string>

#include "app/passwords.h"
#include "app_fixture.h"

namespace {

using apptest::SettingsFiles;
using apptest::WriteBytes;

TEST_F(SettingsFiles, PasswordsScrambleWithTheConfiguredTables) {
  ResetPasswordKeys();
  const char* clear = "Secret42";
  std::string stored = ScramblePassword(clear);
  EXPECT_NE(stored, clear);
  EXPECT_STREQ(UnscramblePassword(stored.c_str()), clear);
  std::string thirty(30, 'q');
  EXPECT_EQ(std::strlen(UnscramblePassword(thirty.c_str())), 27u);
  UnscramblePassword("abcdefghij");
  EXPECT_EQ(std::strlen(UnscramblePassword("abcd")), 4u);
  // Tables from the key file: a project scrambled with the second table
  // of a sibling module verifies through UnscramblePassword2.
  std::string line1, line2;
  for (int i = 0; i < 28; ++i) {
    if (i) {
      line1 += ',';
      line2 += ',';
    }
    line1 += std::to_string(i);
    line2 += std::to_string(2 * i);
  }
  WriteBytes(kPasswordKeyFile, line1 + "\r\n" + line1 + "\r\n" + line2 + "\r\n");
  ASSERT_EQ(ReadPasswordKeys(), 1);
  EXPECT_STREQ(ScramblePassword("AAA"), "BCD");
  EXPECT_STREQ(UnscramblePassword2("CEG"), "AAA");
  // A malformed file keeps the tables in use.
  WriteBytes(kPasswordKeyFile, "1,2,3\r\n");
  EXPECT_EQ(ReadPasswordKeys(), 0);
  EXPECT_STREQ(ScramblePassword("AAA"), "BCD");
  // A new password whose scrambled form the settings text cannot hold.
  EXPECT_EQ(PasswordCanBeStored("AAA"), 1);
  EXPECT_EQ(PasswordCanBeStored("!"), 0);  // '!' + 1 is a double quote
  ResetPasswordKeys();
  ASSERT_EQ(WritePasswordKeys(), 1);
  ASSERT_EQ(ReadPasswordKeys(), 1);
  EXPECT_STREQ(UnscramblePassword(ScramblePassword(clear)), clear);
}

// A new password is refused when any byte of its stored form would be NUL,
// LF, CR or a double quote, wherever in the password that byte falls.
TEST_F(SettingsFiles, NewPasswordsWhoseStoredFormCannotBeKeptAreRefused) {
  ResetPasswordKeys();
  const unsigned char* key = PasswordKeys().scramble;
  for (int bad : {0, 10, 13, 34})
    for (int position : {0, 4, 26}) {
      std::string clear(27, 'x');
      clear[position] = static_cast<char>((bad - key[position + 1]) & 0xFF);
      char out[40] = "old";
      EXPECT_EQ(StorablePassword(clear.c_str(), out, sizeof out), 0) << bad << " at " << position;
      EXPECT_STREQ(out, "");
    }
  char out[40];
  ASSERT_EQ(StorablePassword("Open Sesame", out, sizeof out), 1);
  EXPECT_STREQ(out, ScramblePassword("Open Sesame"));
  EXPECT_STREQ(UnscramblePassword(out), "Open Sesame");
  // Only the first 27 characters count, as at the password prompt.
  ASSERT_EQ(StorablePassword(std::string(40, 'y').c_str(), out, sizeof out), 1);
  EXPECT_EQ(std::strlen(out), 27u);
}

}  // namespace
