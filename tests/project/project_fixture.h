// Fixtures of the project tests: the settings files of a project folder as
// literal bytes (typed here from the documented layouts, sharing nothing
// with the writers under test), and a scratch data folder holding the
// demonstration project written by the fixture builder, with the engine's
// and the project's recording services installed.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "project/project.h"
#include "project/project_host.h"
#include "project/project_services.h"
#include "support/fixture_builder.h"
#include "ui/services.h"
#include "worksheet/clip_services.h"
#include "worksheet/formula_services.h"
#include "worksheet/ws_services.h"

namespace projecttest {

// A full DEFAULTS file of 30 lines.
inline const char kDefaults[] =
    "3\r\n2\r\n1\r\nHouse 24 Acacia Road\r\nPhase two\r\nLeeds\r\nGBP\r\nA. Estimator\r\nm2\r\n"
    "\r\n"  // no password
    "\xA3\r\nLA,MA,TM,PO,PE,SC\r\nLabour,Materials,Temporary,Plant Owned,Plant Ext,Subcontract\r\n1\r\n"
    "12.500000\r\n0.000000\r\n3.250000\r\n0.000000\r\n0.000000\r\n7.000000\r\n0.125000\r\n"
    "4\r\n1\r\n1\r\nText 25\r\nText 26\r\nBILL\r\n1\r\n0\r\n1\r\n";

// What a missing DEFAULTS becomes: the defaults, 30 lines.
inline const char kFreshDefaults[] =
    "2\r\n2\r\n2\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n$\r\nLA,MA,TM,PO,PE,SC\r\n\r\n0\r\n"
    "0.000000\r\n0.000000\r\n0.000000\r\n0.000000\r\n0.000000\r\n0.000000\r\n0.000000\r\n"
    "3\r\n0\r\n0\r\n\r\n\r\nSECTION\r\n0\r\n0\r\n0\r\n";

inline const char kVariables[] =
    "\"WIDTH\",\"Gross width\",\"12.5\"\r\n\"H\",\"Height\",\"3\"\r\n\"EMPTY\",\"\",\"\"\r\n";

inline const char kCurrencies[] =
    "2\r\nUSD,US Dollar,1.000000\r\nGBP,Pound Sterling,0.800000\r\n,,0.000000\r\n,,0.000000\r\n"
    ",,0.000000\r\n,,0.000000\r\n,,0.000000\r\n,,0.000000\r\n,,0.000000\r\nEUR,Euro,0.950000\r\n";

// Sub-categories: LA 01 "Site labour" 12.5 and 02 "Gang" 0; MA 01 "Bricks"
// 4.0; everything else empty.
inline std::string Subcategories() {
  std::string out;
  for (int c = 0; c < 6; ++c)
    for (int s = 0; s < 6; ++s) {
      const char* code = "";
      const char* name = "";
      const char* adj = "0.000000";
      if (c == 0 && s == 0) code = "01", name = "Site labour", adj = "12.500000";
      if (c == 0 && s == 1) code = "02", name = "Gang", adj = "0.000000";
      if (c == 1 && s == 0) code = "01", name = "Bricks", adj = "4.000000";
      out += std::string("\"") + code + "\"\r\n\"" + name + "\"\r\n" + adj + "\r\n";
    }
  return out;
}

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A data folder with the demonstration project "DEMO" (4 sections, a
// library and a door schedule) and the services the project runs with.
class ProjectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/projecttestXXXXXX";
    root = mkdtemp(pattern);
    root += "/";
    SetWsServices(&services);
    SetProjectHost(&host);
    SetClipServices(&clip);
    builder = std::make_unique<fixture::FIXTUREBUILDER>(root);
    ResetPendingWriteClock();
  }
  void TearDown() override {
    for (PROJECT*& p : OpenProjects)
      if (p) {
        PROJECT* q = p;
        p = nullptr;
        delete q;
      }
    CurrentProject = nullptr;
    SetFormulaServices(nullptr);
    SetClipServices(nullptr);
    SetProjectHost(nullptr);
    SetWsServices(nullptr);
    builder.reset();
    std::filesystem::remove_all(root);
  }
  // Writes the demonstration project and switches to the project's own
  // formula services.
  void WriteDemo() {
    ASSERT_TRUE(builder->WriteDemonstration());
    builder->Projects.clear();
    InstallProjectServices();
  }
  std::string Folder(const std::string& job = "DEMO") const { return root + job + ".Dir/"; }
  // A loaded project, or null.
  PROJECT* Load(const std::string& job = "DEMO") {
    auto* p = new PROJECT(job.c_str(), root.c_str());
    if (!p->LoadFiles()) {
      delete p;
      return nullptr;
    }
    return p;
  }

  std::string root;
  RECORDINGSERVICES services;
  RECORDINGPROJECTHOST host;
  RECORDINGCLIPSERVICES clip;
  std::unique_ptr<fixture::FIXTUREBUILDER> builder;
};

}  // namespace projecttest
