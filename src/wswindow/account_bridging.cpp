// The account-code export's set-up dialog.
#include "wswindow/account_bridging.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "ui/frame.h"
#include "ui/message_boxes.h"
#include "ui/window_table.h"

// Lets the user set up the export and writes each choice straight into the caller's
// BRIDGINGCHOICES. The constructor runs the whole dialog and returns when it is over, so the
// caller reads Result afterwards; choices made before a Cancel are not put back. OnCommand handles
// each item, and the cases that don't return end in Fill, which shows the choices again.
// SectionListEntry builds the lines of the section list.
std::string SectionListEntry(const std::string& code, const std::string& name, int width) {
  // Seven bytes go on top of the name's share, so a width below 8 leaves no room for a name.
  if (width < 8) return "";
  char text[256];
  // With width 12, code "A" and name "Drainage", the name is cut to 5 characters and the entry is
  // " A  Drain". The cap of 200 keeps the line inside text.
  std::snprintf(text, sizeof text, "%2.2s  %.*s", code.c_str(), std::min(width - 7, 200), name.c_str());
  std::string entry = text;
  if (entry.size() > static_cast<size_t>(width - 1)) entry.resize(static_cast<size_t>(width - 1));
  return entry;
}

ACCOUNT_BRIDGING::ACCOUNT_BRIDGING(BRIDGINGCHOICES& choices) : Choices(choices) {
  DisableAllWindows();
  if (!Create("AccountBridgingModal", 0)) {
    EnableAllWindows();
    return;
  }
  CentreHigh();
  Show();
  Fill();
  Exec();
  EnableAllWindows();
  if (hwnd) Destroy();
}

void ACCOUNT_BRIDGING::Fill() {
  const int n = static_cast<int>(Choices.Sections.size());
  // A section outside 1 to n gives an empty name instead of an index outside the vector.
  auto name = [&](int section) {
    return section >= 1 && section <= n ? Choices.Sections[static_cast<size_t>(section - 1)].second : std::string();
  };
  SetItemText(3, name(Choices.First).c_str());
  SetItemText(4, name(Choices.Last).c_str());
  CheckItem(5, Choices.Markups ? 1 : 0);
  SetItemText(6, Choices.Column.empty() ? "Press to Select" : Choices.Column.c_str());
  if (Choices.Markups) ShowItems(12, 14);
  else HideItems(12, 14);
  // OK stays disabled until a column is chosen; OnCommand tests the same condition again before it
  // accepts item 1.
  EnableItems(1, 1, Choices.Column.empty() ? 0 : 1);
}

void ACCOUNT_BRIDGING::OnCommand(int id) {
  if (!hwnd) return;
  Result = id;
  switch (id) {
    case 1:
      if (Choices.Column.empty()) return;
      [[fallthrough]];
    case 2:
      Done(id);
      Destroy();
      return;
    case 3:
    case 4: {
      const int n = static_cast<int>(Choices.Sections.size());
      if (n < 1) break;
      // Entries have a fixed size, with one zeroed entry after the last: 3 sections take 240 bytes
      // and the empty one starts at 180. A blank replaces an empty entry so that it doesn't look
      // like that last one.
      std::vector<char> list(static_cast<size_t>(n + 1) * kEntryWidth, 0);
      for (int i = 0; i < n; ++i) {
        std::string entry = SectionListEntry(Choices.Sections[static_cast<size_t>(i)].first,
                                             Choices.Sections[static_cast<size_t>(i)].second, kEntryWidth);
        std::snprintf(list.data() + i * kEntryWidth, kEntryWidth, "%s", entry.empty() ? " " : entry.c_str());
      }
      int chosen = id == 3 ? Choices.First : Choices.Last;
      PickFromList(id, list.data(), kEntryWidth, &chosen);
      if (chosen < 1 || chosen > n) break;
      if (id == 3) {
        // A new first section also resets the last: with 2 to 5 set, choosing 4 gives 4 to 4.
        Choices.First = Choices.Last = chosen;
      } else if (chosen < Choices.First) {
        // A range that runs backwards exports nothing: refused, saying why.
        std::string text = "Last Section '" + Choices.Sections[static_cast<size_t>(chosen - 1)].second +
                           "',comes before the First Section '" +
                           Choices.Sections[static_cast<size_t>(Choices.First - 1)].second + "'";
        Disable();
        ShowInformation(text.c_str());
        Enable();
      } else {
        Choices.Last = chosen;
      }
      Show();
      break;
    }
    case 5: Choices.Markups = IsChecked(5) ? 1 : 0; break;
    case 6: {
      const int n = static_cast<int>(Choices.Columns.size());
      if (n < 1) break;
      std::vector<char> list(static_cast<size_t>(n + 1) * kTitleWidth, 0);
      for (int i = 0; i < n; ++i)
        std::snprintf(list.data() + i * kTitleWidth, kTitleWidth, "%s",
                      Choices.Columns[static_cast<size_t>(i)].empty() ? " " : Choices.Columns[static_cast<size_t>(i)].c_str());
      int chosen = 1;
      PickFromList(6, list.data(), kTitleWidth, &chosen);
      if (chosen >= 1 && chosen <= n) {
        std::string title = Choices.Columns[static_cast<size_t>(chosen - 1)];
        // Cut to 29 characters, the same length as the title shown in the list.
        if (title.size() > static_cast<size_t>(kTitleWidth - 1)) title.resize(kTitleWidth - 1);
        Choices.Column = title;
      }
      Show();
      break;
    }
    default: break;
  }
  Fill();
}
