// ACCOUNT_BRIDGING ("AccountBridgingModal"): how the account-code export
// is set up - the range of sections, whether amounts include the markups,
// and the estimate column that holds the account codes. The caller hands
// in the project's sections and column titles and takes the choices back.
#pragma once

#include <string>
#include <vector>

#include "ui/dlg.h"

struct BRIDGINGCHOICES {
  // Section n is at index n - 1: its code and its name.
  std::vector<std::pair<std::string, std::string>> Sections;
  std::vector<std::string> Columns;  // the estimate sheets' column titles
  int First = 1, Last = 1;           // the range, sections counted from 1
  int Markups = 0;
  std::string Column;                // the chosen title ("" none yet)
};

// One entry of the section pick list, width bytes with its terminator:
// the code right-aligned in two characters (cut to two), two blanks and the
// name cut to width - 7 characters.
std::string SectionListEntry(const std::string& code, const std::string& name, int width);

class ACCOUNT_BRIDGING : public DLG {
 public:
  static constexpr int kEntryWidth = 60;
  static constexpr int kTitleWidth = 30;
  // Runs the dialog; Result is 1 (OK) or 2 (Cancel, the close box).
  explicit ACCOUNT_BRIDGING(BRIDGINGCHOICES& choices);
  void OnCommand(int id) override;
  void Close() override { OnCommand(2); }
  void Fill();
  BRIDGINGCHOICES& Choices;
  int Result = 2;
};
