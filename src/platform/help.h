// Help requests: the program asks for its help file at its contents or at a
// context number. When the file exists it is opened with the desktop's
// opener (xdg-open, started by exact path with an argument vector); when it
// does not, the caller is told that no help is installed. Every request is
// recorded, which is all that happens while the opener is off: by default
// it is on only while the SDL window is up, so the headless backend and
// tests never start a viewer.
#pragma once

#include <string>
#include <vector>

namespace plat {

enum class HelpOutcome {
  kOpened,        // the opener was started on the file
  kNotInstalled,  // no such help file
  kOpenFailed,    // the file exists but the opener could not be started
  kRecorded,      // the opener is off: the request was only recorded
};

struct HelpRequestRecord {
  std::string file;     // as asked for
  std::string found;    // the file found on disk (empty when none)
  int context = 0;      // 0 = contents
  bool document = false;  // ShowDocument rather than help
  HelpOutcome outcome = HelpOutcome::kNotInstalled;
};

// The text the caller shows for kNotInstalled and kOpenFailed.
inline constexpr const char kNoHelpInstalledText[] = "No help is installed";
inline constexpr const char kHelpOpenFailedText[] = "The help file cannot be opened";

// Shows the help file at its contents (context 0) or at a context number.
// `helpFile` is a program path: "\" and "/" both separate, and an existing
// file is found whatever the case of its name. When the file named is not
// there, the same name with ".html", ".htm", ".pdf" or ".txt" in place of
// its extension is opened instead.
HelpOutcome ShowHelp(const std::string& helpFile, int context = 0);

// Opens any other file for reading (the release notes, say) the same way:
// with the desktop's opener when it exists and the opener is on.
HelpOutcome ShowDocument(const std::string& file);

// Off: requests are recorded, nothing is started (and a missing file still
// gives kNotInstalled). Forces the opener on or off; ResetHelpOpener goes
// back to the automatic choice.
void SetHelpOpenerEnabled(bool on);
void ResetHelpOpener();
bool HelpOpenerEnabled();

// The opener started for an existing help file; tests may point it elsewhere.
void SetHelpOpenerPath(const std::string& path);

const std::vector<HelpRequestRecord>& RecordedHelpRequests();
void ClearRecordedHelpRequests();

}  // namespace plat
