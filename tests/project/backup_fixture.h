// Fixtures of the backup and restore tests: the demonstration project made
// richer (a hidden estimate column, currencies, an area sheet, a workup
// folder file, a vetting sheet), snapshots of a project folder as bytes,
// and the backup host and project services installed.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "project/open_projects.h"
#include "project/project_open.h"
#include "project/project_backup.h"
#include "project_fixture.h"
#include "worksheet/parms.h"

namespace projecttest {

// Every file below folder (relative path -> bytes), BackUp left out.
inline std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  namespace fs = std::filesystem;
  if (!fs::exists(folder)) return files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    const std::string relative = fs::relative(it->path(), folder).generic_string();
    if (relative == "BackUp" || relative == "celldir") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) files[relative] = ReadBytes(it->path().string());
  }
  return files;
}

class BackupTest : public ProjectTest {
 protected:
  void SetUp() override {
    ProjectTest::SetUp();
    WriteDemo();
    host.Data = root;
    SetProjectServices(&ProjectLayerServices());
    // Beside the data folder: a backup inside it is refused.
    backups = root.substr(0, root.size() - 1) + ".backups/";
    std::filesystem::create_directories(backups);
    backupHost.Folder = backups;
    SetBackupHost(&backupHost);
    Enrich();
  }
  void TearDown() override {
    SetBackupHost(nullptr);
    SetProjectServices(nullptr);
    ProjectTest::TearDown();
    std::filesystem::remove_all(backups);
  }
  // What a plain demonstration lacks: a hidden column in the estimate
  // sheets, two currencies, an area sheet, a file in RATES, a vetting
  // sheet, the summary file.
  void Enrich() {
    PARMS parms;
    parms.SetFileName((Folder() + "DEMO.SECTIONPARMS").c_str());
    ASSERT_EQ(parms.Load(), 1);
    parms.hide[3] = 1;  // DESCRIPTION: rows of a block leave it out
    ASSERT_EQ(parms.Save(), 1);
    WriteBytes(Folder() + "DEMO.Currencies", kCurrencies);
    WriteBytes(Folder() + "DEMO.Area", "12,0,0,\r\n\"Ground floor\",\"10\",\"12\",\r\n");
    WriteBytes(Folder() + "RATES/DEMO.r1", "rate workup bytes\r\nwithout a final line end");
    WriteBytes(Folder() + "Vetting/DEMO.ROOF", "vetting \"sheet\"\r\n");
    WriteBytes(Folder() + "DEMO.SUM", "summary\n\n");
    WriteBytes(Folder() + "BackUp/DEMO.b0", "an old worksheet backup");
  }
  PROJECT* Open(const std::string& job = "DEMO") {
    if (!OpenProjectCode(job, 1)) return nullptr;
    const int slot = FindOpenProject(job.c_str());
    return slot >= 0 ? OpenProjects[slot] : nullptr;
  }
  // The texts the services recorded under a kind ("error", "inform", ...).
  std::vector<std::string> Said(const char* what) { return services.Texts(what); }

  std::string backups;
  RECORDINGBACKUPHOST backupHost;
};

}  // namespace projecttest
