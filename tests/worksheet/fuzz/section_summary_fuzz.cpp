// Fuzz target for the section summary file and the project title file,
// both read when a project is loaded or listed: whatever they hold, reading
// them must end without a crash and fill no more than the table holds.
// Built alone with clang -fsanitize=fuzzer and -DBRONDEL_LIBFUZZER;
// otherwise a deterministic corpus runs it under gtest.
#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz_files.h"
#include "scratch_project.h"
#include "worksheet/fmt.h"
#include "worksheet/joblist.h"
#include "worksheet/sumfile.h"
#include "worksheet/ws_services.h"

namespace {

// The first byte chooses: even the summary file, odd the title file.
int SectionSummaryOne(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string& dir = fuzzfiles::Folder("sumfuzz");
  static SCRATCHPROJECT project("FZ");
  project.folder = dir;
  RECORDINGSERVICES services;
  SetWsServices(&services);
  const std::string bytes = fuzzfiles::Bytes(data + 1, size - 1);
  if (data[0] & 1) {
    std::filesystem::create_directories(dir + "FZ.Dir");
    fuzzfiles::Write(dir + "FZ.Dir/FZ.Defaults", bytes);
    std::string title;
    ReadProjectTitle(dir, "FZ", title);
  } else {
    fuzzfiles::Write(dir + "FZ.SUM", bytes);
    FMT sections(&project);
    SUMFILE summary(&project, &sections);
  }
  SetWsServices(nullptr);
  return 0;
}

}  // namespace

#ifdef BRONDEL_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return SectionSummaryOne(data, size); }
#else
#include <gtest/gtest.h>

#include "fuzz_corpus.h"

TEST(SectionSummaryFuzz, AnySummaryOrTitleFileIsReadWithoutACrash) {
  FuzzCorpus corpus(41, "0123456789,-.\"\r\n AB");
  for (int i = 0; i < 200; i++) {
    std::string input(1, static_cast<char>(i & 1));
    input += corpus.Next(i % 10 == 0 ? 20000 : 500);
    SectionSummaryOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
}
#endif
