// Fuzz target for the check and repair of damaged data files and for the
// workup chains inside them: the input damages a sound file of master rows
// with quantity and rate workup chains (a list of byte edits, or with the
// first byte odd the whole file itself), and the repair, a walk of every row
// and chain, an edit and a second repair must all end without a crash.
// Built alone with clang -fsanitize=fuzzer and -DBRONDEL_LIBFUZZER (linked
// with the worksheet library); otherwise a deterministic corpus runs it
// under gtest.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/recfile.h"
#include "chain_world.h"
#include "worksheet/chaincheck.h"
#include "worksheet/clip_services.h"
#include "worksheet/parms.h"
#include "worksheet/ws.h"
#include "worksheet/ws_services.h"

namespace {

using chainfuzz::World;
using chainfuzz::WORLD;
using chainfuzz::Write;

// Walks every row of a sheet and opens the chains its link cells name.
void WalkSheet(WORLD& w, WS& ws, int depth) {
  int steps = 0;
  for (int r = 1; r <= ws.Rows && steps < 2000; r++, steps++) {
    if (!ws.GotoRow(r)) break;
    for (int c = 1; c <= ws.Parms.Columns() && depth < 3; c++) {
      const char* cell = ws.CellPtr(c);
      if (cell[0] != '`' || cell[1] < '0' || cell[1] > '9') continue;
      const int h = std::atoi(cell + 1);
      const int kind = c == 3 ? WSK_QUANTITY : WSK_RATE;
      WS child;
      child.Define(&w.project, kind, "", (w.dir + (kind == WSK_QUANTITY ? "FZ.QUANTITYPARMS" : "FZ.RATEPARMS")).c_str(),
                   "W");
      if (!child.Init()) continue;
      child.AttachToParent(&ws, h, r, c);
      if (child.Open(RF_UPDATE)) {
        WalkSheet(w, child, depth + 1);
        child.Close();
      }
      ws.GotoRow(r);
    }
  }
}

int RunOne(const uint8_t* data, size_t size) {
  WORLD& w = World();
  if (w.sound.empty()) abort();
  SetWsServices(&w.services);
  SetClipServices(&w.clip);
  w.services.Calls.clear();
  std::string bytes = w.sound;
  if (size > 0 && (data[0] & 1)) {
    bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  } else {
    // Edits: two bytes of offset into the file, a length, then the bytes.
    for (size_t i = size > 0 ? 1 : 0; i + 3 <= size;) {
      const size_t at = (static_cast<size_t>(data[i]) << 8 | data[i + 1]) % (bytes.size() + 1);
      const size_t n = data[i + 2] % 16;
      i += 3;
      const size_t take = std::min(n, size - i);
      bytes.replace(at, std::min(take, bytes.size() - at), reinterpret_cast<const char*>(data + i), take);
      i += take;
    }
  }
  const std::string file = w.dir + "M";
  Write(file, bytes);
  WS ws;
  ws.Define(&w.project, 1, file.c_str(), (w.dir + "M.PARMS").c_str(), "Fuzz");
  if (ws.Init()) {
    ws.Recover();
    if (ws.Open(RF_UPDATE)) {
      WalkSheet(w, ws, 0);
      ws.GotoRow(ws.Rows);
      ws.SetCell(ws.CurrentRow, 2, "edited");
      ws.InsertRow();
      ws.GotoRow(1);
      ws.DeleteRow();
      ws.Close();
    }
    ws.CheckIntegrity();
  }
  std::filesystem::remove(file + ".damaged");
  SetClipServices(nullptr);
  SetWsServices(nullptr);
  return 0;
}

}  // namespace

#ifdef BRONDEL_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return RunOne(data, size); }
#else
#include <gtest/gtest.h>

#include "fuzz_corpus.h"

TEST(ChainRepairFuzz, DamagedFilesAreRepairedWithoutACrash) {
  ASSERT_FALSE(World().sound.empty());
  RunOne(nullptr, 0);  // the sound file itself
  FuzzCorpus corpus(16, "0123456789,-\"\r\n `");
  chainfuzz::RunEditsAndWholeFiles(corpus, [](const std::string& input, const std::string&) {
    RunOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  });
}
#endif
