// Function-key macros: 60 macros of up to 127 program key codes, kept in
// "Brondel.functionkeys" (the table byte for byte), replayed by the
// worksheet window and captured by the recorder.
#pragma once

constexpr int kMacroCount = 60;
constexpr int kMacroSize = 128;
constexpr int kMacroFileSize = kMacroCount * kMacroSize;

extern unsigned char FunctionKeyMacros[kMacroCount][kMacroSize];
// -1 while nothing is recorded, else the macro being recorded.
extern int MacroRecordKey;
extern const char kFunctionKeyFile[];

// 1 when the file was read (as far as it goes); 0 when it cannot be opened.
int ReadFunctionKeys();
// 1 when the whole table was written.
int WriteFunctionKeys();
// 1: save the table and stop recording; n >= 2: record macro n - 2 (+14
// with Shift, +28 with Ctrl held), emptied first.
void SelectFunctionKey(int n);
// The recorder's hook: appends a code to the macro being recorded; a full
// macro takes no more codes.
void RecordMacroCode(int code);
// The macro of a function key's program code (0xC0 upward), or null.
const unsigned char* MacroForKey(int code);
