// Schedule structures: the parameter file <job>.<name> in the project's
// Schedules folder that a schedule's columns follow. Starting a sheet from
// the master parameter file and editing its columns, creating a structure
// (its dialog and its row in the schedule list) and copying one.
#pragma once

#include <string>

#include "ui/dlg.h"

class PROJECT;

// Why a structure name cannot be used ("" when it can): a name becomes the
// extension of files in the project folder and its Schedules folder, so it
// must never be the name of one of the project's own files, hold a folder
// separator or lead out of the folder.
std::string ScheduleNameRefusal(const std::string& name);

// Starts (when missing, from the program folder's "Estimate.newsheet") and
// edits the columns of <job>.<name> (kind 7: in the Schedules folder). For
// kind 7 the result is the sheet's value column (0: none chosen); 0 when
// nothing could be made.
int NewSheetFromMaster(PROJECT& project, const std::string& name, int kind);

// The structure's row in the project's schedule list (appended when there
// is none of that name; an existing one is used with a message); its key,
// 0 when the name is empty or the list cannot be opened.
int CreateSchedule(PROJECT& project, const std::string& name, const std::string& title, int valueColumn);

// "Select Schedule Type": name, title and value column of a new structure.
class CREATESCHEDULE : public DLG {
 public:
  CREATESCHEDULE(PROJECT& project, int& key);
  ~CREATESCHEDULE() override;
  void OnCommand(int id) override;
  void ReadBack();
  void Accept();

  PROJECT& project;
  std::string name, title;
  int valueColumn = 0;
  int key = 0;
};
// Runs "Select Schedule Type"; a structure it made may also be offered as a
// master: copied into the "Standard" template and listed there, so that new
// projects start with it.
int AddScheduleAsMaster(PROJECT& project);
// The template's copy of the project's structure <job>.<name> and its row in
// the template's schedule list; the key there, 0 when nothing was added.
int AddScheduleToStandardTemplate(PROJECT& project, const std::string& name, const std::string& title,
                                  int valueColumn);

// "Copy Schedule": a structure copied under a new name and title.
class COPYSCHEDULE : public DLG {
 public:
  COPYSCHEDULE(PROJECT& project, const std::string& name, const std::string& title, int valueColumn, int& key);
  ~COPYSCHEDULE() override;
  void OnCommand(int id) override;
  void ReadBack();
  void Accept();

  PROJECT& project;
  std::string copiedName, copiedTitle;
  int copiedValueColumn = 0;
  std::string name, title;
  int key = 0;
};

// The position (from 1) of a title in a comma list of column titles; 0
// when it is not there.
int ColumnOfTitle(const std::string& titles, const std::string& title);
// Asks for the value column of the structure with this key by its column
// title ("Enter NAME of value column", the titles offered in a pick list);
// the column chosen, 0 for a title that is none of them; the register's
// value column when the structure's file does not open or the request is
// cancelled.
int ChooseScheduleValueColumn(PROJECT& project, int key);
