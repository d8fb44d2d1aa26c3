// Fuzz target over the restore of a backup archive: damaged, truncated and
// hostile archives must be refused or restored inside the new project
// folder, never crash, never write outside the data folder. Built alone
// with clang -fsanitize=fuzzer and -DBRONDEL_LIBFUZZER; otherwise a
// deterministic corpus runs it under gtest.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "project/open_projects.h"
#include "project/project.h"
#include "project/project_host.h"
#include "project/project_restore.h"
#include "ui/project_services.h"
#include "worksheet/ws_services.h"

namespace {

std::string Root() {
  static std::string folder = [] {
    char pattern[] = "/tmp/restorefuzzXXXXXX";
    return std::string(mkdtemp(pattern)) + "/";
  }();
  return folder;
}

int RunOne(const uint8_t* data, size_t size) {
  static RECORDINGSERVICES services;
  static RECORDINGPROJECTHOST host;
  services.Calls.clear();
  SetWsServices(&services);
  host.Data = Root() + "data/";
  SetProjectHost(&host);
  SetProjectServices(&ProjectLayerServices());
  std::filesystem::remove_all(Root());
  std::filesystem::create_directories(Root() + "data");
  const std::string archive = Root() + "in.backup";
  {
    std::ofstream out(archive, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::string job;
  const bool sound = CheckBackupArchive(archive, &job).empty();
  RestoreProjectFrom(archive);
  // Whatever was written lies in the one project folder of the job.
  for (const auto& e : std::filesystem::directory_iterator(Root())) {
    const std::string name = e.path().filename().string();
    if (name != "data" && name != "in.backup") {
      std::fprintf(stderr, "outside: %s\n", name.c_str());
      __builtin_trap();
    }
  }
  // (Names are stored in the host's encoding, so the folder is found
  // through the platform's names.)
  int entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(Root() + "data")) {
    (void)e;
    ++entries;
  }
  if (entries > 1 || (entries == 1 && (!sound || !plat::IsFolder(Root() + "data/" + job + ".Dir")))) {
    std::fprintf(stderr, "unexpected in the data folder (sound %d, job %s)\n", sound, job.c_str());
    __builtin_trap();
  }
  for (PROJECT* p : OpenProjects)
    if (p) __builtin_trap();
  SetProjectServices(nullptr);
  SetProjectHost(nullptr);
  SetWsServices(nullptr);
  return 0;
}

}  // namespace

#ifdef BRONDEL_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return RunOne(data, size); }
#else
#include <gtest/gtest.h>

#include "worksheet/fuzz/fuzz_corpus.h"

namespace {

const char* const kSound[] = {
    "J\r\n0,2,J.Control\r\nVersion 6 Release 2.408\r\n\n0,1,Vetting\\J.A\r\nabc\n",
    "J\r\n0,1,Vetting\\J.A\r\nabc\n6,0\r\n1,1.000000\r\n\"A\",\"Name\",\r\n",
    "J\r\n2,1\r\n1,1.000000\r\n\"`12\",\"x\",\r\n1,1.000000\r\n\"a\",\r\n0,1,RATES\\J.r\r\nx\n",
};

std::string Damage(const std::string& sound, FuzzCorpus& corpus) {
  std::string out = sound;
  int edits = 1 + static_cast<int>(corpus.Rand() % 4);
  for (int i = 0; i < edits && !out.empty(); i++) {
    size_t at = static_cast<size_t>(corpus.Rand() % out.size());
    switch (corpus.Rand() % 4) {
      case 0: out[at] = static_cast<char>(corpus.Rand()); break;
      case 1: out.erase(at, 1 + corpus.Rand() % 8); break;
      case 2: out.insert(at, corpus.Rand() % 2 ? "..\\" : "99999999"); break;
      default: out.insert(at, corpus.Next(6)); break;
    }
  }
  return out;
}

}  // namespace

TEST(ProjectRestoreFuzz, DamagedArchivesAreRefusedOrRestoredInsideTheirFolder) {
  FuzzCorpus corpus(21, "0123456789,.`\\/\"\r\n J:");
  for (int i = 0; i < 300; i++) {
    std::string sound = kSound[i % 3];
    std::string input = i % 4 == 3 ? sound.substr(0, corpus.Rand() % (sound.size() + 1)) : Damage(sound, corpus);
    RunOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  for (int i = 0; i < 100; i++) {
    std::string input = "J\r\n" + corpus.Next(300);
    RunOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  std::filesystem::remove_all(Root());
}
#endif
