// The program's settings files read and written byte for byte: the display
// and printer settings, the preferences, the system file, the function-key
// macros, the bill-printing flags and the password key tables.
#include <cstring>
#include <string>

#include "app/bill_print_flags.h"
#include "app/function_keys.h"
#include "app/passwords.h"
#include "app/preferences.h"
#include "app/sysfile.h"
#include "app/system.h"
#include "app_fixture.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/font.h"

using apptest::ReadBytes;
using apptest::WriteBytes;

namespace {

namespace am = plat::automation;

// Runs the settings readers and writers on real files in the test's own folder and compares whole
// byte strings as well as the fields read. A test typically builds the exact text of a file, lets
// a reader fill its record, then writes the record back to see what was kept, clamped or replaced
// by a default. Writes that are made to fail show that the old file stays. The macro and password
// tables are globals that outlive a test, so the tests that change them set them to a known state.
class SettingsFiles : public apptest::ProgramFolderTest {};

// Puts a number on a line of its own ended by CR LF, so {5, 1} gives "5\r\n1\r\n"; a negative
// number keeps its sign.
std::string Lines(std::initializer_list<int> numbers) {
  std::string s;
  for (int n : numbers) s += std::to_string(n) + "\r\n";
  return s;
}

// The size is passed explicitly because an encoded record may hold zero bytes, at which a plain C
// string would end.
std::string FontBytes(const FONTREC& f) {
  auto raw = plat::EncodeFontRecord(f);
  return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
}

// A settings file as the suite writes it, with distinct values everywhere
// and font records holding CR and LF bytes.
std::string SampleWindowsDef(bool full) {
  FONTREC f;
  // Font records are raw bytes between text lines, so a reader that looked for line ends here, and
  // did not count the record's bytes, would lose its place.
  f.height = 0x0A0D;  // CR LF inside the record
  f.SetFaceName("Arial\r\n");
  std::string s = Lines({7, 8, 9}) + FontBytes(f) + FontBytes(f) + Lines({5, 1, 30});
  for (int i = 0; i < 9; ++i) s += FontBytes(f);
  // Six lines make one colour item, background before foreground. Item 9 ends with 1000 + 9 =
  // 1009, its foreground b; the second line of item 3 is 2 * 3 = 6, its background g.
  for (int i = 0; i < 10; ++i) s += Lines({i, 2 * i, 3 * i, 255 - i, 100, 1000 + i});
  // The short layout ends after the colours and lacks the last 2 + 35 + 1 = 38 lines.
  if (!full) return s;
  s += Lines({0, 0});  // include shading 0, text indent 0 (read as 1)
  // The placements lie row by row, five to a row: index 22 is row 4, column 2, since 4 * 5 + 2 =
  // 22, and holds 22 * 3 - 4 = 62.
  for (int i = 0; i < 35; ++i) s += Lines({i * 3 - 4});
  s += Lines({-2});  // top margin
  return s;
}

TEST_F(SettingsFiles, WindowsDefRoundTripsByteForByte) {
  // Text indent 0 becomes 1 when read, so write a file with indent 1 to
  // compare whole bytes.
  std::string bytes = SampleWindowsDef(true);
  // The first placement, -4, anchors the search: the two zeros before it are the shading flag and
  // the indent. Only those six bytes are replaced, and the length stays the same.
  size_t at = bytes.find("0\r\n0\r\n-4\r\n");
  ASSERT_NE(at, std::string::npos);
  bytes.replace(at, 6, "0\r\n1\r\n");
  WriteBytes("Windows.def", bytes);
  PRINTERDEFAULTS p;
  VIDEODEFAULTS v;
  SYSFILE f("Windows.def", &p, &v, 0);
  EXPECT_EQ(f.ownNumbers[0], 7);
  EXPECT_EQ(f.ownNumbers[2], 9);
  EXPECT_EQ(p.leftMargin, 5);
  EXPECT_EQ(p.boxShading, 30);  // kept as read, out of range or not
  EXPECT_EQ(p.topMargin, -2);
  EXPECT_EQ(p.generalFont.height, 0x0A0D);
  EXPECT_EQ(v.colours[9].foreground.b, 1009);
  EXPECT_EQ(v.placements[4][2], 22 * 3 - 4);
  ASSERT_EQ(f.Write(), 1);
  EXPECT_EQ(ReadBytes("Windows.def"), bytes);
  // Clamping happens outside the record: 30 comes out as 25 and -2 as 0, while the file just
  // written still holds 30 and -2.
  EXPECT_EQ(ClampedShading(p.boxShading), 25);
  EXPECT_EQ(ClampedMargin(p.topMargin), 0);
}

TEST_F(SettingsFiles, WindowsDefRulesForShortFilesAndIndent) {
  {
    WriteBytes("Windows.def", SampleWindowsDef(true));
    PRINTERDEFAULTS p;
    VIDEODEFAULTS v;
    SYSFILE f("Windows.def", &p, &v, 0);
    EXPECT_EQ(p.includeShading, 0);
    EXPECT_EQ(p.textIndent, 1);  // 0 in the file
  }
  {
    WriteBytes("Windows.def", SampleWindowsDef(false));
    PRINTERDEFAULTS p;
    VIDEODEFAULTS v;
    // The 99 here and the 9 below are set beforehand to show that a short file does not leave old
    // values standing: both must read back as 0.
    v.placements[0][0] = 99;
    p.topMargin = 9;
    SYSFILE f("Windows.def", &p, &v, 0);
    EXPECT_EQ(p.includeShading, 1);
    EXPECT_EQ(p.textIndent, 1);
    EXPECT_EQ(p.topMargin, 0);
    EXPECT_EQ(v.placements[0][0], 0);
    EXPECT_EQ(v.colours[3].background.g, 6);
    // The next write stores the whole layout: 104 lines and 11 fonts.
    ASSERT_EQ(f.Write(), 1);
    // The added lines are the defaults for what the short file lacked: shading and indent 1, then
    // 35 placements and the top margin at 0.
    std::string full = SampleWindowsDef(false) + Lines({1, 1});
    for (int i = 0; i < 35; ++i) full += Lines({0});
    full += Lines({0});
    EXPECT_EQ(ReadBytes("Windows.def"), full);
  }
}

TEST_F(SettingsFiles, WindowsDefMissingIsWrittenFromDefaultsAndFailedWriteKeepsOld) {
  PRINTERDEFAULTS p;
  VIDEODEFAULTS v;
  {
    SYSFILE f("Windows.def", &p, &v, 0);
    EXPECT_TRUE(apptest::Exists("Windows.def"));
  }
  // The file exists by now, so the constructor below reads it where the one above had to create
  // it.
  std::string before = ReadBytes("Windows.def");
  SYSFILE f("Windows.def", &p, &v, 0);
  p.leftMargin = 42;
  // Failing only the rename lets the temporary file be written in full first, so the test also
  // shows that Write removes it and leaves the old file in place.
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view) { return op == plat::FileOp::kRename; });
  EXPECT_EQ(f.Write(), 0);
  plat::SetFileFaultHook(nullptr);
  EXPECT_EQ(ReadBytes("Windows.def"), before);
  EXPECT_FALSE(apptest::Exists("Windows.def.tmp"));
}

TEST_F(SettingsFiles, PreferencesTable) {
  struct Case {
    const char* name;
    const char* bytes;  // null: no file
    int result, undo, endBackup;
    const char* help;
  };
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
    // Clears the file of the previous case, so that a null entry really means that there is none.
    std::remove("Tolvane.Preferences");
    if (c.bytes) WriteBytes("Tolvane.Preferences", c.bytes);
    PREFERENCES prefs("Tolvane");
    EXPECT_EQ(prefs.loaded, c.result) << c.name;
    EXPECT_EQ(prefs.undoLevels, c.undo) << c.name;
    EXPECT_EQ(prefs.endOfEditBackup, c.endBackup) << c.name;
    EXPECT_STREQ(HelpFilePath, c.help) << c.name;
  }
  // The name given selects the file, and none exists for this one, so both folders show their
  // defaults.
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

TEST_F(SettingsFiles, SystemFileKeepsTheLinesItDoesNotUse) {
  std::string lines;
  const char* given[17] = {"", "\"Line one\"", "two", "three", "four", "\"C:\\JOBS\\\"", "six", "seven",
                           "\"Acme Surveyors\",extra", "\"Leeds\"", "ten", "eleven", "twelve", "thirteen",
                           "\"fourteen\"", "fifteen", "\"Quoted sixteen\""};
  for (int i = 1; i <= 16; ++i) lines += std::string(given[i]) + "\r\n";
  WriteBytes("WINDOWS.QMX", lines);
  SYSTEM s;
  ASSERT_EQ(s.ReadSystemFile("WINDOWS.QMX"), 1);
  EXPECT_STREQ(s.GetDataFolder(), "C:\\JOBS\\");
  EXPECT_STREQ(s.templatesFolder, "C:\\JOBS\\Templates\\");
  EXPECT_STREQ(s.firstText, "Acme Surveyors");
  EXPECT_STREQ(s.secondText, "Leeds");
  EXPECT_STREQ(s.line16Text, "Quoted sixteen");
  ASSERT_EQ(s.WriteSystemFile("WINDOWS.QMX"), 1);
  std::string expected = lines;
  expected.replace(expected.find("\"Acme Surveyors\",extra"), 22, "\"Acme Surveyors\"");
  expected.replace(expected.find("\"Quoted sixteen\""), 16, "Quoted sixteen");
  EXPECT_EQ(ReadBytes("WINDOWS.QMX"), expected);
}

TEST_F(SettingsFiles, SystemFileMissingShortOrLongFields) {
  SYSTEM s;
  EXPECT_EQ(s.ReadSystemFile("WINDOWS.QMX"), 0);
  EXPECT_STREQ(s.GetDataFolder(), "");
  WriteBytes("WINDOWS.QMX", "\"" + std::string(80, 'x') + "\"\r\n\r\n\r\n\r\n\"D:\\D\\\"\r\n");
  ASSERT_EQ(s.ReadSystemFile("WINDOWS.QMX"), 1);
  EXPECT_EQ(std::strlen(s.line1Text), 29u);
  EXPECT_STREQ(s.GetDataFolder(), "D:\\D\\");
  EXPECT_STREQ(s.firstText, "");
  // A rewrite that cannot be made leaves the old file and says so.
  std::string before = ReadBytes("WINDOWS.QMX");
  // This fixture runs without a platform, but the failed write reports through a message box,
  // which needs one. The watcher presses the box's button so that the call can return.
  ASSERT_TRUE(plat::StartPlatform(plat::BackendKind::kHeadless, 800, 600));
  std::string shown;
  am::OnWindowOpen("ErrorMessageModal", [&](plat::Hwnd d) {
    shown = am::GetControl(d, 2).text + "|" + am::GetControl(d, 3).text;
    am::PressControl(d, 1);
  });
  plat::SetFileFaultHook([](plat::FileOp op, std::string_view) { return op == plat::FileOp::kRename; });
  EXPECT_EQ(s.WriteSystemFile("WINDOWS.QMX"), 0);
  plat::SetFileFaultHook(nullptr);
  am::ClearWatchers();
  plat::StopPlatform();
  EXPECT_NE(shown.find("'QMX' File unavailable"), std::string::npos) << shown;
  EXPECT_NE(shown.find("Cannot Continue"), std::string::npos) << shown;
  EXPECT_EQ(ReadBytes("WINDOWS.QMX"), before);
}

TEST_F(SettingsFiles, FunctionKeyFile) {
  std::memset(FunctionKeyMacros, 0, sizeof FunctionKeyMacros);
  EXPECT_EQ(ReadFunctionKeys(), 0);
  // The file is a plain image of the table, one slot of kMacroSize bytes after another, so slot 14
  // starts at 14 * kMacroSize. Key codes count up from 0xC0, and a code past the table gives null.
  std::string bytes(kMacroFileSize, '\0');
  bytes[0] = '1';
  bytes[1] = '2';
  bytes[14 * kMacroSize] = 'Z';
  WriteBytes(kFunctionKeyFile, bytes);
  ASSERT_EQ(ReadFunctionKeys(), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(MacroForKey(0xC0)), "12");
  EXPECT_STREQ(reinterpret_cast<const char*>(MacroForKey(0xC0 + 14)), "Z");
  EXPECT_EQ(MacroForKey(0xC0 + 60), nullptr);
  ASSERT_EQ(WriteFunctionKeys(), 1);
  EXPECT_EQ(ReadBytes(kFunctionKeyFile), bytes);
  // A write that cannot be made keeps the saved macros.
  mkdir((std::string(kFunctionKeyFile) + ".new").c_str(), 0755);
  // Changes the table in memory, so that a write reaching the saved file would show. The folder
  // made above occupies the name of the new file and blocks the write.
  FunctionKeyMacros[0][0] = 'X';
  EXPECT_EQ(WriteFunctionKeys(), 0);
  EXPECT_EQ(ReadBytes(kFunctionKeyFile), bytes);
  rmdir((std::string(kFunctionKeyFile) + ".new").c_str());
  // A short file fills as far as it goes; a slot without its zero byte
  // ends within its own 128 bytes.
  WriteBytes(kFunctionKeyFile, std::string(200, 'A'));
  // Of the 200 bytes, 128 go to slot 0, whose last byte is made zero, leaving 127 letters. The
  // other 72 fill slot 1 from index 0 to 71, so index 72 is still zero.
  ASSERT_EQ(ReadFunctionKeys(), 1);
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(FunctionKeyMacros[0])), 127u);
  EXPECT_EQ(FunctionKeyMacros[1][71], 'A');
  EXPECT_EQ(FunctionKeyMacros[1][72], 'Z' * 0);
  // The recorder stops at 127 codes.
  MacroRecordKey = 3;
  std::memset(FunctionKeyMacros[3], 0, kMacroSize);
  // The first 127 codes are kept and the other 73 dropped, which leaves the slot its zero byte and
  // slot 4 untouched.
  for (int i = 0; i < 200; ++i) RecordMacroCode('k');
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(FunctionKeyMacros[3])), 127u);
  EXPECT_EQ(FunctionKeyMacros[4][0], 0);
  MacroRecordKey = -1;
  std::memset(FunctionKeyMacros, 0, sizeof FunctionKeyMacros);
}

TEST_F(SettingsFiles, BillPrintFlags) {
  BILLPRINTFLAGS b;
  // With no file the flags get defaults, and the second argument supplies flags[1], here 7 where
  // the others checked are 1.
  EXPECT_EQ(ReadBillPrintFlags(b, 7), 0);
  EXPECT_EQ(b.flags[0], 1);
  EXPECT_EQ(b.flags[1], 7);
  EXPECT_EQ(b.flags[7], 1);
  EXPECT_EQ(b.options[2], 1);
  EXPECT_STREQ(b.text1, "BILL NO. ");
  std::string f;
  // These lines end in a bare LF, which the reader must accept as well as CR LF. Numbers 1 to 15
  // fill the flags and 16 to 18 the options.
  for (int i = 1; i <= 18; ++i) f += std::to_string(i) + "\n";
  f += std::string(300, 'T') + "\r\nsecond\r\n";
  WriteBytes(kBillPrintFlagsFile, f);
  BILLPRINTFLAGS c;
  EXPECT_EQ(ReadBillPrintFlags(c, 0), 1);
  EXPECT_EQ(c.flags[14], 15);
  EXPECT_EQ(c.options[0], 16);
  // The 300 letters are cut to 99 and the rest of that line is skipped, otherwise the second text
  // would begin with leftover letters.
  EXPECT_EQ(std::strlen(c.text1), 99u);
  EXPECT_STREQ(c.text2, "second");
}

TEST_F(SettingsFiles, PasswordsScrambleWithTheConfiguredTables) {
  ResetPasswordKeys();
  const char* clear = "Secret42";
  std::string stored = ScramblePassword(clear);
  EXPECT_NE(stored, clear);
  EXPECT_STREQ(UnscramblePassword(stored.c_str()), clear);
  std::string thirty(30, 'q');
  // At most 27 characters come back, however long the input is.
  EXPECT_EQ(std::strlen(UnscramblePassword(thirty.c_str())), 27u);
  // A longer text goes through first so that anything it left behind would show up in the length
  // of the shorter one.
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
  // The third line is the table that UnscramblePassword2 uses.
  WriteBytes(kPasswordKeyFile, line1 + "\r\n" + line1 + "\r\n" + line2 + "\r\n");
  ASSERT_EQ(ReadPasswordKeys(), 1);
  // Entry 0 is passed over: the three letters take entries 1, 2 and 3, so A + 1, A + 2 and A + 3
  // give BCD. In the doubled table these entries are 2, 4 and 6, which turns CEG back into AAA.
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
  // Writes the tables in use and reads them back, so the round trip below depends on the file
  // holding them unchanged.
  ASSERT_EQ(WritePasswordKeys(), 1);
  ASSERT_EQ(ReadPasswordKeys(), 1);
  EXPECT_STREQ(UnscramblePassword(ScramblePassword(clear)), clear);
}

}  // namespace
