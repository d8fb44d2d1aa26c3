// The running program's folder as `./run` prepares it, for the tests that
// drive the whole program headless: the system file, the display and printer
// defaults, the preferences and the sample data folder with the
// demonstration project, written into the test's own current folder.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "app/startup.h"
#include "app/sysfile.h"
#include "app_fixture.h"
#include "support/fixture_builder.h"
#include "worksheet/formula_services.h"

namespace apptest {

// The real project layer runs; the fixture builder's formula services are
// put back afterwards so the program installs its own.
inline void WriteSampleProgramFolder() {
  UseProjectServices(nullptr);
  mkdir("data", 0755);
  WriteBytes("WINDOWS.QMX", kConfiguredSystemFile);
  PRINTERDEFAULTS p;
  VIDEODEFAULTS v;
  SYSFILE("Windows.def", &p, &v, 0);
  WriteBytes("Tolvane.Preferences", kConfiguredPreferences);
  {
    char cwd[600];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    fixture::FIXTUREBUILDER builder(std::string(cwd) + "/data/", std::string(cwd) + "/");
    ASSERT_TRUE(builder.WriteDemonstration());
  }
  SetFormulaServices(nullptr);
}

}  // namespace apptest
