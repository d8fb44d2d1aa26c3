// Fuzz target over the transfer journal: whatever bytes stand in the
// journal, reading them never crashes; a journal that reads is exactly the
// text its contents write; and the recovery writes only the sections it
// names that are there in the project folder, or nothing when the journal
// is damaged.
// Built alone with clang -fsanitize=fuzzer and -DBRONDEL_LIBFUZZER;
// otherwise a deterministic corpus runs it under gtest.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "project/transfer_journal.h"

namespace {

std::string Root() {
  static std::string folder = [] {
    char pattern[] = "/tmp/journalfuzzXXXXXX";
    return std::string(mkdtemp(pattern)) + "/";
  }();
  return folder;
}

void Put(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int RunOne(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  transferjournal::JOURNAL journal;
  const int read = transferjournal::Parse(bytes, &journal);
  if (read && transferjournal::Format(journal) != bytes) {
    std::fprintf(stderr, "a journal that reads is not the text it writes\n");
    __builtin_trap();
  }
  const std::string folder = Root() + "P/";
  std::filesystem::remove_all(Root());
  std::filesystem::create_directories(folder);
  Put(folder + "J.b0", "section zero");
  Put(folder + "J.b1", "section one");
  Put(folder + "J.TransferJournal", bytes);
  // No file is ever made: only sections that are there are written.
  const std::set<std::string> allowed = {"J.b0", "J.b1"};
  const transferjournal::RECOVERY result = transferjournal::Recover(folder, "J");
  if (!read && result != transferjournal::kFailed) __builtin_trap();
  for (const auto& e : std::filesystem::directory_iterator(Root()))
    if (e.path().filename() != "P") __builtin_trap();
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    if (!allowed.count(name) && !(result == transferjournal::kFailed && name == "J.TransferJournal")) {
      std::fprintf(stderr, "unexpected file %s\n", name.c_str());
      __builtin_trap();
    }
  }
  return 0;
}

}  // namespace

#ifdef BRONDEL_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return RunOne(data, size); }
#else
#include <gtest/gtest.h>

#include "worksheet/fuzz/fuzz_corpus.h"

TEST(TransferJournalFuzz, DamagedJournalsAreRefusedAndSoundOnesWriteOnlyTheirSections) {
  transferjournal::JOURNAL committed;
  committed.Committed = true;
  committed.Sections = {{"J.b0", 14, {{0, "S"}, {12, "!!"}}}, {"J.b1", 4, {}}, {"J.b7", 2, {{0, "ab"}}}};
  const std::string sound[] = {transferjournal::Format(committed), transferjournal::Format({})};
  FuzzCorpus corpus(37, "0123456789|J.b~\r\n COMMITSAGNDEND");
  for (int i = 0; i < 400; ++i) {
    std::string input = sound[i % 2];
    const int edits = 1 + static_cast<int>(corpus.Rand() % 3);
    for (int k = 0; k < edits && !input.empty(); ++k) {
      const size_t at = static_cast<size_t>(corpus.Rand() % input.size());
      switch (corpus.Rand() % 4) {
        case 0: input[at] = static_cast<char>(corpus.Rand()); break;
        case 1: input.erase(at, 1 + corpus.Rand() % 6); break;
        case 2: input.insert(at, corpus.Rand() % 2 ? "../" : "99999999999"); break;
        default: input.insert(at, corpus.Next(8)); break;
      }
    }
    RunOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  for (const std::string& s : sound) RunOne(reinterpret_cast<const uint8_t*>(s.data()), s.size());
  std::filesystem::remove_all(Root());
}
#endif
