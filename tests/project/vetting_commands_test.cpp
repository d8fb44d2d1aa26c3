// The vetting commands' default: every operation says on the status strip
// that it is missing, and installing another set replaces it.
#include "project/vetting_commands.h"

#include <gtest/gtest.h>

#include "project/project.h"
#include "worksheet/ws_services.h"

namespace {

TEST(VettingCommands, TheDefaultSaysWhatIsMissingAndErasesNothing) {
  RECORDINGSERVICES services;
  SetWsServices(&services);
  SetVettingCommands(nullptr);
  DefaultVettingCommands().Clear();
  PROJECT project("DEMO", "/nowhere/");
  project.Window = reinterpret_cast<WDW*>(&project);  // any non-null value; never used as a window

  VETTINGCOMMANDS& v = VettingCommands();
  v.EditSubcontractList(project);
  v.GenerateVettingSheets(project);
  v.SelectVettingSheet(project);
  v.AcceptTaggedQuotes(project);
  EXPECT_EQ(v.EraseAllVettingSheets(project), 0);
  v.PrintVettingReports(project, 16);
  v.BeginBulkOperation(project);
  v.ClearWindow(project);

  EXPECT_EQ(project.Window, nullptr);
  const auto& calls = DefaultVettingCommands().Calls;
  ASSERT_EQ(calls.size(), 8u);
  EXPECT_EQ(calls[5].what, "print");
  EXPECT_EQ(calls[5].item, 16);
  const auto lines = services.Texts("status");
  // The name and the reason on two lines, so neither is cut on the strip.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[2], "1:Generate Vetting Sheets");
  for (size_t i = 0; i < lines.size(); i += 2) {
    EXPECT_EQ(lines[i].rfind("1:", 0), 0u) << lines[i];
    EXPECT_EQ(lines[i + 1], "2:is not available in this release");
  }

  struct OTHER : RECORDINGVETTINGCOMMANDS {
  } other;
  SetVettingCommands(&other);
  VettingCommands().AcceptTaggedQuotes(project);
  EXPECT_EQ(other.CallsOf("accept").size(), 1u);
  EXPECT_EQ(DefaultVettingCommands().CallsOf("accept").size(), 1u);
  SetVettingCommands(nullptr);
  DefaultVettingCommands().Clear();
  SetWsServices(nullptr);
}

}  // namespace
