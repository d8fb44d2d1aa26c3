// Fuzz target whose oracle is the repair's own promise: whatever the bytes
// of a data file (a sound file of rows and workup chains damaged by byte
// edits, or with the first byte odd the whole file itself), after one
// repair the strict check finds nothing, and a second repair changes no
// byte; the tests' independent reader finds the file sound too, and every
// record a link cell names that was a sheet's header in the sound file and
// still read as one before the repair reads as one after it. Built alone with clang -fsanitize=fuzzer and
// -DBRONDEL_LIBFUZZER; otherwise a deterministic corpus and the corpus in
// the tree run it under gtest.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "chain_world.h"
#include "support/datafile_reader.h"
#include "worksheet/clip_services.h"
#include "worksheet/ws.h"
#include "worksheet/ws_services.h"

namespace {

using chainfuzz::Read;
using chainfuzz::World;
using chainfuzz::WORLD;
using chainfuzz::Write;

std::string FileOf(const uint8_t* data, size_t size, const std::string& sound) {
  std::string bytes = sound;
  if (size > 0 && (data[0] & 1)) return std::string(reinterpret_cast<const char*>(data + 1), size - 1);
  // Edits: two bytes of offset into the file, a length, then the bytes.
  for (size_t i = size > 0 ? 1 : 0; i + 3 <= size;) {
    const size_t at = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) % (bytes.size() + 1);
    const size_t n = data[i + 2] % 16;
    i += 3;
    const size_t take = std::min(n, size - i);
    bytes.replace(at, std::min(take, bytes.size() - at), reinterpret_cast<const char*>(data + i), take);
    i += take;
  }
  return bytes;
}

std::string Listing(const WORLD& w) {
  std::string out;
  for (const auto& line : w.clip.Listed) out += "\n  " + line[0] + " | " + line[1] + " | " + line[2];
  return out;
}

// Whether record h of bytes (slots of length) reads as a sheet's header:
// not quoted, its first count the number of a quoted record of the file.
bool NamesAHead(const std::string& bytes, size_t length, long h) {
  const size_t at = static_cast<size_t>(h - 1) * length;
  if (h < 3 || at + length > bytes.size() || bytes[at] == '"') return false;
  long head = 0;
  size_t i = at;
  for (; i < at + length && bytes[i] >= '0' && bytes[i] <= '9' && head < 1000000; i++)
    head = head * 10 + (bytes[i] - '0');
  if (i == at || bytes[i] != ',' || head < 3) return false;
  const size_t headAt = static_cast<size_t>(head - 1) * length;
  return headAt + length <= bytes.size() && bytes[headAt] == '"';
}

// The records that link cells of the repaired file name, that were a
// sheet's header in the sound file and still read as one in the damaged
// bytes, and that are no sheet's header now. (A row that damage made read
// as a header the repair need not make one.)
std::vector<long> LostHeaders(const std::string& sound, const std::string& damaged, const std::string& file) {
  testsupport::DataFileReader reader;
  std::vector<long> lost;
  if (!reader.Load(file)) return lost;
  const int length = reader.RecordLength();
  std::vector<long> pending = reader.LinkedHeaders(1, length);
  std::set<long> seen;
  while (!pending.empty()) {
    const long h = pending.back();
    pending.pop_back();
    if (!seen.insert(h).second) continue;
    const int chainLength = reader.ChainRecordLength(h);
    if (chainLength) {
      for (long k : reader.LinkedHeaders(h, chainLength)) pending.push_back(k);
    } else if (NamesAHead(damaged, static_cast<size_t>(length), h) &&
               NamesAHead(sound, static_cast<size_t>(length), h)) {
      lost.push_back(h);
    }
  }
  return lost;
}

// Empty when the oracle holds, else what broke it.
std::string Verdict(const uint8_t* data, size_t size) {
  WORLD& w = World();
  if (w.sound.empty()) return "no sound file to start from";
  SetWsServices(&w.services);
  SetClipServices(&w.clip);
  const std::string file = w.dir + "M";
  const std::string damaged = FileOf(data, size, w.sound);
  Write(file, damaged);
  std::string verdict;
  {
    WS ws;
    ws.Define(&w.project, 1, file.c_str(), (w.dir + "M.PARMS").c_str(), "Fuzz");
    if (ws.Init()) {
      w.clip.Listed.clear();
      ws.Recover();
      const std::string first = Listing(w);
      const std::string repaired = Read(file);
      w.clip.Listed.clear();
      if (ws.CheckIntegrity() != 1) {
        verdict = "the strict check still finds damage after the repair:" + Listing(w) + "\nfirst:" + first;
      } else {
        ws.Recover();
        if (Read(file) != repaired) verdict = "a second repair changed the file:" + Listing(w);
      }
      // The tests' own reader of the layout looks as well. What a link cell
      // names is the cell's text, which no repair changes; but a record the
      // repair found as a sheet's header must still be one after it.
      if (verdict.empty()) {
        for (const std::string& problem : testsupport::CheckDataFile(file).problems)
          if (problem.find("link to") == std::string::npos && problem.find("names no sheet") == std::string::npos &&
              problem.find("master's own") == std::string::npos)
            verdict += "the reader finds: " + problem + "\n";
        for (long h : LostHeaders(w.sound, damaged, file))
          verdict +=
              "a link names record " + std::to_string(h) + ", a sheet's header before the repair and none after\n";
        if (!verdict.empty()) verdict += "the repair:" + first;
      }
    }
  }
  std::filesystem::remove(file + ".damaged");
  w.clip.Listed.clear();
  w.clip.Boxes.clear();
  w.services.Calls.clear();
  SetClipServices(nullptr);
  SetWsServices(nullptr);
  return verdict;
}

}  // namespace

#ifdef BRONDEL_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string verdict = Verdict(data, size);
  if (!verdict.empty()) {
    std::fprintf(stderr, "%s\n", verdict.c_str());
    std::abort();
  }
  return 0;
}
#else
#include <gtest/gtest.h>

#include "fuzz_corpus.h"

// The seeds and every finding mended, each a file of the corpus in the tree.
TEST(RepairSettlesFuzz, EveryInputOfTheCorpusSettles) {
  const char* fixtures = std::getenv("BRONDEL_FIXTURES");
  ASSERT_NE(nullptr, fixtures) << "BRONDEL_FIXTURES is not set";
  const std::filesystem::path corpus =
      std::filesystem::path(fixtures) / ".." / "worksheet" / "fuzz" / "corpus" / "repair_settles_fuzz";
  int inputs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string bytes = Read(entry.path().string());
    EXPECT_EQ("", Verdict(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())) << entry.path().filename();
    inputs++;
  }
  EXPECT_GT(inputs, 0);
}

TEST(RepairSettlesFuzz, OneRepairLeavesAFileTheStrictCheckPassesAndASecondChangesNothing) {
  ASSERT_FALSE(World().sound.empty());
  EXPECT_EQ("", Verdict(nullptr, 0)) << "the sound file itself";
  FuzzCorpus corpus(37, "0123456789,-\"\r\n `");
  chainfuzz::RunEditsAndWholeFiles(corpus, [](const std::string& input, const std::string& what) {
    EXPECT_EQ("", Verdict(reinterpret_cast<const uint8_t*>(input.data()), input.size())) << what;
  });
}
#endif
