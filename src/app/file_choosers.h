// Naming a file: the open-file and save-file dialogs, and the program's
// own pick list of a folder's files that match a pattern.
#pragma once

#include "platform/types.h"

class WDW;

// The chosen path (at most 255 characters, in a static buffer) or "".
char* AskOpenFileName(const char* pattern, const char* folder);
// path (256 bytes) is the proposed name in, the chosen path out; non-zero
// when the user confirmed.
int AskSaveFileName(const char* title, char* path, const char* folder);
// The chosen name (in a static buffer) or "".
char* PickFile(WDW* window, const plat::Rect& rect, const char* pattern, const char* folder,
               const char* removeText, int caseSensitive);

constexpr int kFileListRows = 250;
constexpr int kFileListStride = 60;
