// The data-file check and repair over a fixed set of damaged files (a sound
// file of rows, a dead row and workup chains, damaged by targeted edits of
// links, counts, ends and length, and by seeded byte edits): for each, the
// whole listing, the boxes and messages, the repaired bytes and what a copy
// check says, compared with one golden file, so that a change of how the
// check is built that moves one finding or one repaired byte shows.
// BRONDEL_WRITE_GOLDEN=<folder> writes the file afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "clip_fixture.h"
#include "support/temp_folder.h"
#include "worksheet/chaincheck.h"

using namespace cliptest;
using storetest::ReadFile;
using storetest::WriteFile;

namespace {

std::string Hash(const std::string& bytes) {
  uint64_t h = 1469598103934665603ULL;
  for (unsigned char c : bytes) h = (h ^ c) * 1099511628211ULL;
  char text[20];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

class ChainCheckGoldenTest : public ClipTest {
 protected:
  // Master rows r1..r5 (row 3 deleted, a dead record), a quantity chain of
  // three rows under row 1 and one of two rows under row 2.
  void Build() {
    auto ws = Filled("S", {{"r1"}, {"r2"}, {"r3"}, {"r4"}, {"r5"}});
    h1 = AddWorkup(*ws, 1, 3, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
    h2 = AddWorkup(*ws, 2, 3, {{"x", "1"}, {"y", "2"}});
    ws->GotoRow(3);
    ASSERT_EQ(1, ws->DeleteRow());
    ws->Close();
    sound = ReadFile(dir + "S");
    L = storetest::RecordLengthOf(MasterCols());
    ASSERT_EQ(0u, sound.size() % L);
  }
  // Writes text over the bytes of record n from offset at.
  static void Put(std::string& b, int L, int n, int at, const std::string& text) {
    const size_t from = static_cast<size_t>(n - 1) * L + at;
    if (from < b.size()) b.replace(from, std::min(text.size(), b.size() - from), text);
  }
  // What one run of the check makes of the damaged bytes.
  std::string Run(const std::string& name, const std::string& damaged) {
    std::string out = "== " + name + "\n";
    WriteFile(dir + "C", damaged);
    WriteFile(dir + "S", damaged);
    std::filesystem::remove(dir + "S.damaged");
    clip.Boxes.clear();
    clip.Listed.clear();
    clip.Printed = 0;
    services.Calls.clear();
    {
      auto ws = std::make_unique<WS>();
      ws->Define(&project, 1, (dir + "S").c_str(), (dir + "S.PARMS").c_str(), "Test");
      const int init = ws->Init();
      out += "init " + std::to_string(init) + "\n";
      if (init) {
        ws->FindStandardColumns();
        out += "copy sound " + std::to_string(ws->CopyIsSound(dir + "C")) + "\n";
        ws->Recover();
        out += "second check " + std::to_string(ws->CheckIntegrity()) + "\n";
      }
    }
    for (const auto& line : clip.Listed) out += "  " + line[0] + " | " + line[1] + " | " + line[2] + "\n";
    for (const auto& box : clip.Boxes) out += "box " + box + "\n";
    out += "printed " + std::to_string(clip.Printed) + "\n";
    for (const auto& call : services.Calls) {
      std::string text = call.text;
      for (size_t at; (at = text.find(dir)) != std::string::npos;) text.replace(at, dir.size(), "<dir>/");
      out += call.what + " " + text + "\n";
    }
    const std::string repaired = ReadFile(dir + "S");
    out += "bytes " + std::to_string(repaired.size()) + " " + Hash(repaired) +
           (repaired == sound     ? " sound"
            : repaired == damaged ? " unchanged"
                                  : "") +
           "\n";
    out += std::string("damaged copy ") +
           (!std::filesystem::exists(dir + "S.damaged") ? "none"
            : ReadFile(dir + "S.damaged") == damaged    ? "as damaged"
                                                        : "differs") +
           "\n";
    return out;
  }
  int h1 = 0, h2 = 0, L = 0;
  std::string sound;
};

TEST_F(ChainCheckGoldenTest, EveryDamagedFileGivesItsListingAndBytes) {
  Build();
  const int records = static_cast<int>(sound.size() / L);
  const int linkAt = L - 17;
  auto links = [&](int previous, int next) {
    std::string t = std::to_string(previous) + "," + std::to_string(next) + ",";
    t.resize(15, ' ');
    return t;
  };
  std::string all = Run("sound", sound);
  // Every link of every data record set to each value of interest.
  const int values[] = {-2, -1, 0, 1, 2, 3, 5, h1, h1 + 2, h2 + 3, records, records + 1, 200000};
  for (int n = 3; n <= records; n++) {
    for (int v : values) {
      for (int side = 0; side < 2; side++) {
        std::string b = sound;
        const size_t at = static_cast<size_t>(n - 1) * L;
        if (b[at] != '"') continue;
        // The record's own links, wherever its cell area ends.
        const size_t close = b.find("\",", at + 1);
        const size_t from = close + 2 - at;
        const size_t comma = b.find(',', at + from);
        const int previous = std::atoi(b.c_str() + at + from);
        const int next = std::atoi(b.c_str() + comma + 1);
        Put(b, L, n, static_cast<int>(from), side ? links(previous, v) : links(v, next));
        if (b == sound) continue;
        all += Run("record " + std::to_string(n) + (side ? " next " : " previous ") + std::to_string(v), b);
      }
    }
  }
  // Each header's counts, one at a time.
  for (int h : {1, h1, h2}) {
    for (int field = 0; field < 6; field++) {
      for (const char* v : {"0", "-1", "4", "99", "x"}) {
        std::string b = sound;
        const size_t at = static_cast<size_t>(h - 1) * L;
        size_t start = at;
        for (int i = 0; i < field; i++) start = b.find(',', start) + 1;
        const size_t end = b.find(',', start);
        std::string slot = b.substr(at, L - 2);
        std::string text = slot.substr(0, start - at) + v + slot.substr(end - at);
        text.resize(L - 2, ' ');
        b.replace(at, L - 2, text);
        if (b == sound) continue;
        all += Run("header " + std::to_string(h) + " field " + std::to_string(field) + " " + v, b);
      }
    }
  }
  // Ends, quotes and line breaks, headers and views turned into rows and
  // back, and the file cut short.
  for (int n = 1; n <= records; n++) {
    std::string b = sound;
    Put(b, L, n, L - 2, "x\n");
    all += Run("record " + std::to_string(n) + " end", b);
    b = sound;
    Put(b, L, n, 0, b[static_cast<size_t>(n - 1) * L] == '"' ? "1," : "\"");
    all += Run("record " + std::to_string(n) + " first byte", b);
    b = sound;
    Put(b, L, n, 4, "\"\r\n");
    all += Run("record " + std::to_string(n) + " quote and break", b);
    b = sound;
    Put(b, L, n, linkAt - 3, "\"\",1x,,9q");
    all += Run("record " + std::to_string(n) + " link text", b);
  }
  for (long cut : {0L, 1L, static_cast<long>(L), 2L * L + 5, 3L * L, 5L * L - 1, static_cast<long>(sound.size()) - 2})
    all += Run("cut at " + std::to_string(cut), sound.substr(0, static_cast<size_t>(cut)));
  all += Run("one record more", sound + sound.substr(static_cast<size_t>(4) * L, L));
  all += Run("half a record more", sound + sound.substr(static_cast<size_t>(4) * L, L / 2));
  // Seeded byte edits, biased to the bytes the layout is made of.
  std::mt19937 random(20261224);
  const std::string alphabet = "0123456789,,,\"\"\r\n -1x";
  for (int i = 0; i < 120; i++) {
    std::string b = sound;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; e++) {
      const size_t at = random() % b.size();
      const size_t n = 1 + random() % 6;
      for (size_t j = 0; j < n && at + j < b.size(); j++) b[at + j] = alphabet[random() % alphabet.size()];
    }
    all += Run("seeded " + std::to_string(i), b);
  }

  if (const char* keep = std::getenv("BRONDEL_WRITE_GOLDEN"))
    std::ofstream(std::string(keep) + "/chaincheck_golden.txt", std::ios::binary) << all;
  const char* fixtures = std::getenv("BRONDEL_FIXTURES");
  ASSERT_NE(nullptr, fixtures);
  const std::string golden = testsupport::ReadWholeFile(std::string(fixtures) + "/worksheet/chaincheck_golden.txt");
  ASSERT_FALSE(golden.empty());
  if (golden == all) return;
  // The first case that differs, whole.
  size_t at = 0;
  while (at < golden.size() && at < all.size() && golden[at] == all[at]) at++;
  const size_t from = all.rfind("== ", at);
  const size_t goldenFrom = golden.rfind("== ", at);
  auto caseAt = [](const std::string& s, size_t from) {
    if (from == std::string::npos) from = 0;
    const size_t to = s.find("\n== ", from + 1);
    return s.substr(from, to == std::string::npos ? std::string::npos : to - from);
  };
  ADD_FAILURE() << "expected:\n" << caseAt(golden, goldenFrom) << "\nwritten:\n" << caseAt(all, from);
}

}  // namespace
