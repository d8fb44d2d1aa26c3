// The common dialogs, built from the toolkit's own controls so that they
// run headless as well as on screen: open and save file, colour, font,
// print set-up and print. Each runs modally (its owner disabled, counted)
// and returns true when the user confirmed.
#pragma once

#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/printer.h"
#include "platform/types.h"

namespace plat {

struct FileDialogRequest {
  Hwnd owner = 0;
  std::string title;       // empty: "Open" or "Save As"
  std::string filterText;  // shown under "Files of type:", e.g. "Files Type(*.import)"
  std::string pattern = "*.*";
  std::string folder;      // start folder (program path; empty: the current folder)
  std::string fileName;    // proposed name
  bool mustExist = true;   // open: the file (and its folder) must exist
  bool overwritePrompt = true;  // save: ask before replacing a file
  bool showHelp = false;   // a Help button that sends WM_HELP to the owner
};

// The chosen file's full path goes to *path (program form, "/" separators).
bool AskOpenFile(const FileDialogRequest& request, std::string* path);
bool AskSaveFile(const FileDialogRequest& request, std::string* path);

// Colour chooser: 48 basic colours, 16 custom colours (kept in *custom,
// which may be null) and the components of the colour.
bool ChooseColourDialog(Hwnd owner, ColorRef* colour, ColorRef* custom16);

// Font chooser over the faces fontconfig knows (and the record's own face);
// size in points (heights stored for 96 pixels per inch), bold, italic,
// underline and colour (colour may be null: no colour button).
bool ChooseFontDialog(Hwnd owner, FontRecord* font, ColorRef* colour);
// The faces offered, sorted.
std::vector<std::string> FontFaces();

// Print set-up: printer, paper and orientation, written into *settings.
bool PrintSetupDialog(Hwnd owner, PrintSettings* settings);
// Print: printer (with its set-up), all pages or from/to (within the
// settings' minimum and maximum page), copies.
bool PrintDialog(Hwnd owner, PrintSettings* settings);

// The small message box the common dialogs use (lines split at "\n"); with
// yesNo it returns true for Yes, else it returns true after OK.
bool CommonMessage(Hwnd owner, const std::string& title, const std::string& text, bool yesNo);

}  // namespace plat
