// Fixture of the sheet-kind tests: a scratch data folder written by the
// fixture builder, with the kinds' formula services installed.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/recfile.h"
#include "support/fixture_builder.h"
#include "worksheet/formula_internal.h"
#include "worksheet/formula_services.h"
#include "worksheet/ws_services.h"

namespace kindstest {

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

class KindsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kindstestXXXXXX";
    root = mkdtemp(pattern);
    root += "/";
    services.Calls.clear();
    SetWsServices(&services);
    builder = std::make_unique<fixture::FIXTUREBUILDER>(root);
    SetFormulaServices(&builder->Services);
  }
  void TearDown() override {
    SetFormulaServices(nullptr);
    SetWsServices(nullptr);
    builder.reset();
    std::filesystem::remove_all(root);
  }
  // The demonstration project, written once per test.
  fixture::FIXTUREPROJECT& Demo() {
    EXPECT_TRUE(builder->WriteDemonstration());
    SetFormulaServices(&builder->Services);
    return *builder->Projects.back();
  }
  static std::string Cell(WS& s, int row, int column) { return formula::CellText(s, row, column); }
  // The row whose column holds text, 0 when none.
  static int RowOf(WS& s, int column, const std::string& text) {
    for (int r = 1; r <= s.Rows; ++r)
      if (Cell(s, r, column) == text) return r;
    return 0;
  }

  std::string root;
  RECORDINGSERVICES services;
  std::unique_ptr<fixture::FIXTUREBUILDER> builder;
};

}  // namespace kindstest
