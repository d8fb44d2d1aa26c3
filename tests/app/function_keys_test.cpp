// The function-key macros: their file read and written, and the recorder
// in the running program capturing typed codes into the chosen key's macro.
#include "shell_fixture.h"

namespace {

using apptest::ReadBytes;
using apptest::SettingsFiles;
using apptest::Shell;
using apptest::WriteBytes;
namespace am = plat::automation;

TEST_F(Shell, FunctionKeyRecorderCapturesTypedCodesAndSaves) {
  WriteSettings();
  Start();
  am::KeyDown(plat::kVkShift);
  SelectFunctionKey(3);  // Shift+F2
  am::KeyUp(plat::kVkShift);
  EXPECT_EQ(MacroRecordKey, 1 + 14);
  FunctionKeyMacros[15][0] = 'z';
  SelectFunctionKey(3);  // recording again empties the macro
  EXPECT_EQ(FunctionKeyMacros[1][0], 0);
  EXPECT_EQ(MacroRecordKey, 1);
  SelectFunctionKey(2);
  EXPECT_EQ(MacroRecordKey, 0);
  plat::SetForegroundWindowTo(MainWindow->hwnd);
  am::TypeText("ab");
  am::PumpPending();
  EXPECT_STREQ(reinterpret_cast<const char*>(FunctionKeyMacros[0]), "ab");
  SelectFunctionKey(1);
  EXPECT_EQ(MacroRecordKey, -1);
  std::string saved = ReadBytes(kFunctionKeyFile);
  ASSERT_EQ(saved.size(), static_cast<size_t>(kMacroFileSize));
  EXPECT_EQ(saved.substr(0, 3), std::string("ab\0", 3));
  std::memset(FunctionKeyMacros, 0, sizeof FunctionKeyMacros);
}

TEST_F(SettingsFiles, FunctionKeyFile) {
  std::memset(FunctionKeyMacros, 0, sizeof FunctionKeyMacros);
  EXPECT_EQ(ReadFunctionKeys(), 0);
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
  FunctionKeyMacros[0][0] = 'X';
  EXPECT_EQ(WriteFunctionKeys(), 0);
  EXPECT_EQ(ReadBytes(kFunctionKeyFile), bytes);
  rmdir((std::string(kFunctionKeyFile) + ".new").c_str());
  // A short file fills as far as it goes; a slot without its zero byte
  // ends within its own 128 bytes.
  WriteBytes(kFunctionKeyFile, std::string(200, 'A'));
  ASSERT_EQ(ReadFunctionKeys(), 1);
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(FunctionKeyMacros[0])), 127u);
  EXPECT_EQ(FunctionKeyMacros[1][71], 'A');
  EXPECT_EQ(FunctionKeyMacros[1][72], 'Z' * 0);
  // The recorder stops at 127 codes.
  MacroRecordKey = 3;
  std::memset(FunctionKeyMacros[3], 0, kMacroSize);
  for (int i = 0; i < 200; ++i) RecordMacroCode('k');
  EXPECT_EQ(std::strlen(reinterpret_cast<const char*>(FunctionKeyMacros[3])), 127u);
  EXPECT_EQ(FunctionKeyMacros[4][0], 0);
  MacroRecordKey = -1;
  std::memset(FunctionKeyMacros, 0, sizeof FunctionKeyMacros);
}

}  // namespace
