// The running program, headless, as the application tests drive it: a
// program folder, its settings files and project folders, the start-up, and
// menu choices on the main window. The app tests of start-up, the system
// object, the menus, the dialogs and the function keys share it.
#pragma once

#include <sys/stat.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/bill_print_flags.h"
#include "app/dialogs.h"
#include "app/function_keys.h"
#include "app/preferences.h"
#include "app/startup.h"
#include "app/sysfile.h"
#include "app/system.h"
#include "app/system_menus.h"
#include "platform/clock.h"
#include "app_fixture.h"
#include "base/strings.h"
#include "platform/automation.h"
#include "platform/automation_dialogs.h"
#include "platform/backend.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/message.h"
#include "platform/process.h"
#include "platform/single_copy.h"
#include "platform/vkeys.h"
#include "platform/window.h"
#include "ui/mainwindow.h"
#include "ui/menu.h"
#include "ui/services.h"
#include "ui/system_settings.h"
#include "ui/window_table.h"

namespace apptest {

namespace am = plat::automation;

// The fixture of the running program; its tests end any start-up left
// running.
class Shell : public HeadlessProgramTest {
 protected:
  void SetUp() override {
    HeadlessProgramTest::SetUp();
    projects.Clear();
    UseProjectServices(&projects);
    plat::ClearRecordedHelpRequests();
    plat::ClearRecordedProcessStarts();
  }
  void TearDown() override {
    if (TheSystem) EndModule();
    UseProjectServices(nullptr);
    am::SetIdleHook(nullptr);
    plat::SetProcessStarter(nullptr);
    plat::SetFileFaultHook(nullptr);
    HeadlessProgramTest::TearDown();
  }

  // The settings files of a configured program folder.
  void WriteSettings() {
    mkdir("data", 0755);
    WriteBytes("WINDOWS.QMX", kConfiguredSystemFile);
    PRINTERDEFAULTS p;
    p.leftMargin = 9;
    VIDEODEFAULTS v;
    v.placements[6][4] = 33;
    SYSFILE("Windows.def", &p, &v, 0);
    WriteBytes("Tolvane.Preferences", kConfiguredPreferences);
  }

  void MakeProject(const std::string& job) {
    mkdir("data", 0755);
    std::string dir = "data/" + job + ".Dir";
    mkdir(dir.c_str(), 0755);
    WriteBytes(dir + "/" + job + ".CONTROL", "x\r\n");
  }

  void Start() {
    StartModule();
    am::PumpPending();
  }

  void Choose(int id) {
    ASSERT_TRUE(am::ChooseMenuItem(MainWindow->hwnd, id)) << id;
    am::PumpPending();
  }

  // What SYSFILE writes for the records, as bytes.
  static std::string SettingsBytes(PRINTERDEFAULTS p, VIDEODEFAULTS v) {
    SYSFILE f("expected.def", &p, &v, 0);
    f.Write();
    std::string b = ReadBytes("expected.def");
    std::remove("expected.def");
    return b;
  }

  std::string JobOf(int slot) { return OpenProjects[slot] ? projects.JobCode(OpenProjects[slot]) : ""; }

  JobFolderProjects projects;
};

}  // namespace apptest
