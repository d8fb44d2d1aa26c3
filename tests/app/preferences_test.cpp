// The suite's preferences file as this program reads it, as a table of
// files and the values they give.
#include <string>

#include "app/preferences.h"
#include "app_fixture.h"

namespace {

using apptest::SettingsFiles;
using apptest::WriteBytes;

// Each case builds a fresh PREFERENCES from the file on disk, so a value missing from a short file
// shows its default and not the last case's value.
TEST_F(SettingsFiles, PreferencesTable) {
  struct Case {
    const char* name;
    const char* bytes;  // null: no file
    int result, undo, endBackup;
    const char* help;
  };
  // Undo levels are held to 1 to 15: 40 gives 15, 0 and -3 give 1. Seven lines leave the default
  // 10, yet twelve whole lines give 1. The help folder is joined as written, so "H" without a
  // backslash gives "HTolvane.Hlp".
  const Case cases[] = {
      {"missing", nullptr, 0, 10, 1, "Help Files\\Tolvane.Hlp"},
      {"undo 40", "1\r\nB\r\nR\r\n5\r\n1\r\n0\r\nD:\\Help\\\r\n0\r\n0\r\n1\r\n0\r\nx\r\n40\r\n1\r\n1\r\n", 1, 15, 1,
       "D:\\Help\\Tolvane.Hlp"},
      {"undo 0", "0\r\nB\r\nR\r\n5\r\n1\r\n0\r\nH\r\n0\r\n0\r\n1\r\n0\r\nx\r\n0\r\n", 1, 1, 0, "HTolvane.Hlp"},
      {"undo -3", "0\r\nB\r\nR\r\n5\r\n1\r\n0\r\nH\\\r\n0\r\n0\r\n1\r\n0\r\nx\r\n-3\r\n", 1, 1, 0, "H\\Tolvane.Hlp"},
      {"seven lines", "0\r\nB\r\nR\r\n5\r\n1\r\n0\r\nH\\\r\n", 1, 10, 0, "H\\Tolvane.Hlp"},
      {"twelve whole lines", "0\r\nB\r\nR\r\n5\r\n1\r\n0\r\nH\\\r\n0\r\n0\r\n1\r\n0\r\nx\r\n", 1, 1, 0, "H\\Tolvane.Hlp"},
  };
  for (const Case& c : cases) {
    // Without this a case with null bytes would read a file left by an earlier one.
    std::remove("Tolvane.Preferences");
    if (c.bytes) WriteBytes("Tolvane.Preferences", c.bytes);
    PREFERENCES prefs("Tolvane");
    EXPECT_EQ(prefs.loaded, c.result) << c.name;
    EXPECT_EQ(prefs.undoLevels, c.undo) << c.name;
    EXPECT_EQ(prefs.endOfEditBackup, c.endBackup) << c.name;
    // HelpFilePath is a global that the constructor sets, so check it before building another
    // PREFERENCES.
    EXPECT_STREQ(HelpFilePath, c.help) << c.name;
  }
  // Tolvane.Preferences is still on disk here, so these defaults also show that the name picks the
  // file.
  PREFERENCES none("Nobody");
  EXPECT_STREQ(none.backupFolder, "A:\\");
  EXPECT_STREQ(none.restoreFolder, "A:\\");
  WriteBytes("Tolvane.Preferences", "1\r\nB\r\nR\r\n5\r\n1\r\n0\r\nH\\\r\n0\r\n0\r\n1\r\n0\r\nx\r\n4\r\n1\r\n1\r\n");
  PREFERENCES full("Tolvane");
  EXPECT_STREQ(full.backupFolder, "B");
  EXPECT_EQ(full.timedBackupMinutes, 5);
  EXPECT_EQ(full.jobListSortOrder, 1);
  EXPECT_STREQ(full.twelfthLine, "x");
  EXPECT_EQ(full.addResourcesWithoutAsking, 1);
  EXPECT_EQ(full.parameterEditingAllowed, 1);
}

}  // namespace
