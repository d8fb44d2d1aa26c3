// The project variables dialog. The edits of a page are copied back into
// the table before every command, so scrolling never loses what was typed.
// OK writes the named entries (closed up) through a renamed temporary
// file: a failed write keeps the old file, says so, and the variables are
// read back from it.
#include "project/variables_dialog.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/files.h"
#include "platform/message.h"
#include "project/project.h"
#include "ui/frame.h"
#include "ui/window_table.h"
#include "ui/message_boxes.h"
#include "worksheet/clip_services.h"

namespace {

constexpr int kScrollBar = 64, kFirstNumber = 65, kPrint = 3;
int NameId(int r) { return 4 + 3 * r; }

void Put(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

}  // namespace

int ScrolledFirstEntry(int first, unsigned code, int thumb) {
  const int last = PROJECTVARIABLES::kLastFirst;
  switch (code) {
    case plat::kSbLineUp: return first > 0 ? first - 1 : first;
    case plat::kSbLineDown: return first + PROJECTVARIABLES::kPage < projectfiles::kMaxVariables ? first + 1 : first;
    case plat::kSbPageUp: return std::max(0, first - PROJECTVARIABLES::kPage);
    case plat::kSbPageDown: return std::min(last, first + PROJECTVARIABLES::kPage);
    case plat::kSbThumbTrack: {
      // As the table has it: a thumb at the top shows entry 2 first; line
      // up and page up still reach entry 1.
      const int p = std::max(0, std::min(thumb, 100));
      return std::min(p * last / 100 + 1, last);
    }
    default: return first;
  }
}

PROJECTVARIABLES::PROJECTVARIABLES(PROJECT& p) : project(p) {
  helpId = 0;
  table.assign(projectfiles::kMaxVariables, projectfiles::VARIABLE());
  for (size_t i = 0; i < project.Variables.size() && i < table.size(); ++i) table[i] = project.Variables[i];
  DisableAllWindows();
  if (!Create("DefineProjectVariables", kDialogAny)) {
    EnableAllWindows();
    return;
  }
  // The edits are empty until the page is shown: what they say meanwhile
  // (a limit set, the focus taken) must not reach the table.
  Disable();
  CentreHigh();
  for (int r = 0; r < kPage; ++r) {
    SetEditLimit(NameId(r), projectfiles::kVariableNameSize - 1);
    SetEditLimit(NameId(r) + 1, projectfiles::kVariableDescriptionSize - 1);
    SetEditLimit(NameId(r) + 2, projectfiles::kVariableValueSize - 1);
  }
  // Enabled first: the page is filled and scrolled as the user's edits are.
  Enable();
  ShowPage();
  SetScroll(kScrollBar, 0);
  Exec(NameId(0));
}

PROJECTVARIABLES::~PROJECTVARIABLES() {
  if (result == 1) {
    if (Exists()) CopyPageBack();
    std::vector<projectfiles::VARIABLE> named;
    for (const auto& v : table)
      if (v.Name[0]) named.push_back(v);
    const std::string path = project.MakeProjectFilePath(projectfiles::kVariablesName);
    int ok = 1;
    if (named.empty()) {
      if (plat::Exists(path)) ok = plat::DeleteFile(path) ? 1 : 0;
    } else {
      ok = projectfiles::WriteVariables(path, named);
    }
    if (!ok) {
      saveFailed = 1;
      char text[400];
      std::snprintf(text, sizeof text, "Cannot write '%s',The variables as they were are kept", path.c_str());
      ShowErrorMessage(text);
    }
  }
  project.ReadVariables();
  if (Exists()) {
    EnableAllWindows();
    Destroy();
  }
}

void PROJECTVARIABLES::ShowPage() {
  Disable();
  char number[16];
  std::snprintf(number, sizeof number, "%d", first + 1);
  SetItemText(kFirstNumber, number);
  for (int r = 0; r < kPage; ++r) {
    const projectfiles::VARIABLE* v = first + r < static_cast<int>(table.size()) ? &table[first + r] : nullptr;
    SetItemText(NameId(r), v ? v->Name : "");
    SetItemText(NameId(r) + 1, v ? v->Description : "");
    SetItemText(NameId(r) + 2, v ? v->Value : "");
  }
  Enable();
}

void PROJECTVARIABLES::CopyPageBack() {
  char text[80];
  for (int r = 0; r < kPage && first + r < static_cast<int>(table.size()); ++r) {
    projectfiles::VARIABLE& v = table[first + r];
    Put(v.Name, sizeof v.Name, GetItemText(NameId(r), text));
    Put(v.Description, sizeof v.Description, GetItemText(NameId(r) + 1, text));
    Put(v.Value, sizeof v.Value, GetItemText(NameId(r) + 2, text));
  }
}

void PROJECTVARIABLES::OnCommand(int id) {
  if (IsDisabled()) return;
  CopyPageBack();
  result = id;
  switch (id) {
    case 1:
    case 2: Done(id); break;
    case kPrint: {
      std::vector<std::vector<std::string>> lines;
      const int count = static_cast<int>(project.Variables.size());
      for (int i = 0; i < count && i < static_cast<int>(table.size()); ++i)
        lines.push_back({table[i].Name, table[i].Description, table[i].Value});
      ClipServices().PrintErrorList("List of Project Variables", "Variables List", {"Variable", "Description", "Value"},
                                    lines);
      ShowPage();
      MakeTopmost();
      break;
    }
    case kScrollBar: {
      const unsigned code = plat::LoWord(lastScroll.wParam);
      const int next = ScrolledFirstEntry(first, code, static_cast<int>(plat::HiWord(lastScroll.wParam)));
      if (next != first) {
        first = next;
        ShowPage();
      }
      SetScroll(kScrollBar, first * 100 / projectfiles::kMaxVariables);
      break;
    }
    default: break;
  }
}

void EditProjectVariables(PROJECT& project) {
  PROJECTVARIABLES dialog(project);
}
