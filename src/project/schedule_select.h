// The schedule selection: the loop in which the user picks a structure
// from a project's schedule list in the schedule picker and maintains the
// list with the picker's buttons (edit a structure or a title, switch to
// another project's list and back, create or copy a structure).
#pragma once

#include <memory>
#include <string>

class PROJECT;
class WS;

struct SCHEDULESELECTION {
  PROJECT* ListProject = nullptr;          // whose list is shown
  std::unique_ptr<PROJECT> External;        // the project chosen with "Ext'l" (not loaded)
  PROJECT* Home = nullptr;                  // for which the schedule is chosen
  int ExternalFlag = 0;
  int Result = 0;                           // the picker's last result
  int ChosenKey = 0;                        // the outcome; 0 none
};

// Tries of a list that will not open before the selection gives up.
constexpr int kScheduleListTries = 5;

void SelectSchedule(SCHEDULESELECTION& selection, PROJECT& home, const std::string& title);
// The chosen structure's key for the sheet's current column; 0 at once
// when the column takes no schedule links.
int ChooseScheduleForColumn(WS& sheet);
void MaintainScheduleRegister(PROJECT& project);
