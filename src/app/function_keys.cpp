// The function-key macro table and its file.
#include "app/function_keys.h"

#include <cstring>
#include <string>

#include "base/recfile.h"
#include "platform/files.h"
#include "platform/input.h"
#include "platform/vkeys.h"

// Keeps the macros in one table of zero-terminated slots that is loaded and saved as a single
// block. SelectFunctionKey empties a slot and names it in MacroRecordKey, RecordMacroCode then
// appends to that slot, and MacroForKey hands out a pointer into the same live table. Codes that
// arrive while no slot is selected are dropped.
unsigned char FunctionKeyMacros[kMacroCount][kMacroSize] = {};
int MacroRecordKey = -1;
const char kFunctionKeyFile[] = "Brondel.functionkeys";

int ReadFunctionKeys() {
  RECFILE f;
  if (!f.Open(kFunctionKeyFile, RF_READ)) return 0;
  static char raw[kMacroFileSize];
  std::memset(raw, 0, sizeof raw);
  size_t got = 0;
  while (got < sizeof raw) {
    int c = f.ReadChar();
    if (c < 0) break;
    raw[got++] = static_cast<char>(c);
  }
  f.Close();
  // Only the bytes read are copied, so after a short file the slots beyond them keep what they
  // held.
  std::memcpy(FunctionKeyMacros, raw, got);
  // A slot without its zero byte would run on into the next macro.
  for (auto& m : FunctionKeyMacros) m[kMacroSize - 1] = 0;
  return 1;
}

int WriteFunctionKeys() {
  // Through a temporary file, so that a failed write keeps the old macros.
  std::string temp = std::string(kFunctionKeyFile) + ".new";
  RECFILE f;
  if (!f.Open(temp.c_str(), RF_CREATE)) return 0;
  int ok = f.WriteBytes(FunctionKeyMacros, sizeof FunctionKeyMacros);
  f.Flush();
  ok = ok && f.WriteOk();
  f.Close();
  if (!ok || !plat::RenameFile(temp, kFunctionKeyFile)) {
    plat::DeleteFile(temp);
    return 0;
  }
  return 1;
}

void SelectFunctionKey(int n) {
  if (n == 1) {
    WriteFunctionKeys();
    MacroRecordKey = -1;
    return;
  }
  if (n < 2) return;
  int key = n - 2;
  if (plat::GetAsyncKeyState(plat::kVkShift)) key += 14;
  if (plat::GetAsyncKeyState(plat::kVkControl)) key += 28;
  // Shift and Ctrl add up: n = 5 with both gives 3 + 14 + 28 = 45, but n = 20 with both gives 60
  // and is refused.
  if (key < 0 || key >= kMacroCount) return;
  MacroRecordKey = key;
  std::memset(FunctionKeyMacros[key], 0, kMacroSize);
}

void RecordMacroCode(int code) {
  if (MacroRecordKey < 0 || MacroRecordKey >= kMacroCount) return;
  unsigned char* m = FunctionKeyMacros[MacroRecordKey];
  size_t len = strnlen(reinterpret_cast<const char*>(m), kMacroSize);
  // The last byte stays zero: at length 126 one more code fits, at 127 none.
  if (len >= kMacroSize - 1) return;
  m[len] = static_cast<unsigned char>(code);
  m[len + 1] = 0;
}

const unsigned char* MacroForKey(int code) {
  int i = code - 0xC0;
  if (i < 0 || i >= kMacroCount) return nullptr;
  return FunctionKeyMacros[i];
}
