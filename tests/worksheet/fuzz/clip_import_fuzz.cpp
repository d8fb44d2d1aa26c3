// Fuzz target for clip text, CSV import and import templates: the first
// byte picks what the rest is (a clip file pasted with nested blocks, a CSV
// file imported with a match key, an import template, clipboard text), and
// whatever it holds the import must end without a crash and leave a data
// file that the check finds sound. Built alone with clang -fsanitize=fuzzer
// and -DBRONDEL_LIBFUZZER (linked with the worksheet library); otherwise a
// deterministic corpus runs it under gtest.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/recfile.h"
#include "worksheet/chaincheck.h"
#include "worksheet/clip_services.h"
#include "worksheet/clip_reader.h"
#include "worksheet/parms.h"
#include "worksheet/ws.h"
#include "worksheet/ws_services.h"
#include "scratch_project.h"

namespace {

std::string Parms(const char* names, const char* widths, const char* flags, int n) {
  std::string out = std::to_string(n + 1) + "\r\n" + widths + "\r\n" + names + "\r\n";
  for (int row = 0; row < 12; row++) out += std::string(flags + row * n, n) + "\r\n";
  out += std::string(n, '0') + "\r\n" + std::string(n, '0') + "\r\n\r\n";
  for (int i = 0; i < n; i++) out += "\"\"\r\n";
  return out;
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct WORLD {
  WORLD() {
    char pattern[] = "/tmp/clipfuzzXXXXXX";
    dir = std::string(mkdtemp(pattern)) + "/";
    project.folder = dir;
    // REF, DESC (wrapping), QTY (quantity workups), RATE (rate workups).
    const char* masterFlags =
        "0012"  // formatAs
        "1111"  // allowSpaces
        "0000"  // commaFormat
        "0100"  // wrap
        "1000"  // upperCase
        "0012"  // workup
        "2222"  // formatCode
        "0000"  // alignment
        "0010"  // showTotals
        "0000"  // hide
        "0000"  // protect
        "1111";  // printable
    Write(dir + "M.PARMS", Parms("REF,DESC,QTY,RATE", "1,9,21,33,45", masterFlags, 4));
    const char* workupFlags = "012" "111" "000" "000" "000" "002" "222" "000" "010" "000" "000" "111";
    Write(dir + "FZ.QUANTITYPARMS", Parms("DESC,QTY,RATE", "1,13,23,33", workupFlags, 3));
    Write(dir + "FZ.RATEPARMS", Parms("DESC,QTY,RATE", "1,13,23,33", workupFlags, 3));
    project.quantity.SetFileName((dir + "FZ.QUANTITYPARMS").c_str());
    project.rate.SetFileName((dir + "FZ.RATEPARMS").c_str());
    project.quantity.Load();
    project.rate.Load();
    project.fixedPlaces = 2;
    clip.Data = dir;
  }
  ~WORLD() { std::filesystem::remove_all(dir); }
  std::string dir;
  SCRATCHPROJECT project{"FZ", ""};
  RECORDINGSERVICES services;
  RECORDINGCLIPSERVICES clip;
};

WORLD& World() {
  static WORLD world;
  return world;
}

int RunOne(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  WORLD& w = World();
  SetWsServices(&w.services);
  SetClipServices(&w.clip);
  w.services.Calls.clear();
  const int mode = data[0] % 4;
  std::string payload(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string sheetFile = w.dir + "M";
  std::filesystem::remove(sheetFile);
  WS ws;
  ws.Define(&w.project, 1, sheetFile.c_str(), (w.dir + "M.PARMS").c_str(), "Fuzz");
  int sound = 1;
  if (ws.Init() && ws.Open(RF_UPDATE)) {
    ws.SetCell(1, 1, "A1");
    ws.ClearRecordBuffer();
    ws.AddRecord();
    ws.SetCell(2, 1, "B2");
    std::string source = w.dir + "in.txt";
    if (mode == 2) {
      std::filesystem::create_directories(w.dir + "Templates");
      Write(w.dir + "Templates\\t.import", payload);
      Write(w.dir + "Templates/t.import", payload);
      Write(source, "\"A1\",\"x\",\"1\",\"2\",\r\n\"C3\",\"y\",\"3\",\"4\",\r\n");
    } else {
      Write(source, mode == 3 ? ClipTextFromClipboard(payload) : payload);
    }
    CLIPREADER wizard(source.c_str(), mode == 2 ? "t" : "", &ws, 0);
    if (wizard.Result == 1) {
      if (mode != 2) wizard.MapColumns(1, 4);
      if (mode == 1) {
        wizard.SetSelectCriteria(1, "<=>");
        wizard.SetChangeMarker(3, "#");
        wizard.SetAccumulateColumns("3");
      }
      wizard.SetInsertMode(data[0] & 4 ? 1 : 0);
      wizard.RecalcEachRecord = data[0] & 8 ? 1 : 0;
      ws.GotoRow(1);
      ws.ImportClipRows(1, 4, 1, 0, &wizard);
    }
    ws.Close();
    CHAINCHECK check(&ws);
    check.LoadLinks();
    check.Report();
    sound = check.Errors == 0;
  }
  SetClipServices(nullptr);
  SetWsServices(nullptr);
  if (!sound) abort();
  return 0;
}

}  // namespace

#ifdef BRONDEL_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return RunOne(data, size); }
#else
#include <gtest/gtest.h>

#include "fuzz_corpus.h"

TEST(ClipImportFuzz, DeterministicCorpus) {
  static const char* seeds[] = {
      "\x00\"a\",\"b\",\"`9\",\r\n2,0\r\n\"x\",\"1\",\r\n\"y\",\"2\",\r\n",
      "\x00\"a\",\"b\",\"`9\",\r\n99999,1\r\n",
      "\x00\"a\",\"b\",\"`9\",\r\n-5,1\r\n\"r\",\r\n",
      "\x01\"A1\",\"new\",\"5\",\r\n\"Z\",\"z\",\"1,000\",\r\n\"?\",\"q\",\"2\"",
      "\x02" "3\r\n1\r\n2\r\n<=>\r\n1\r\n99\r\n\r\n-4\r\n-7\r\nxx\r\n",
      "\x03" "a\tb\r\n\"c\tdd\"\r\n\t\t\r\n",
      "\x04\"`7\",\"`8\",\"`9\",\"`10\",\r\n1,1\r\n\"`3\",\r\n",
  };
  for (const char* s : seeds) {
    size_t n = 1 + std::string_view(s + 1).size();
    RunOne(reinterpret_cast<const uint8_t*>(s), n);
  }
  FuzzCorpus corpus(0xc11bu, "\"\",,,\r\n\t`0123456789-.sAB ?!<=>#");
  for (int i = 0; i < 1500; ++i) {
    const std::string& in = corpus.Next(i % 101 == 0 ? 4000 : 160);
    RunOne(reinterpret_cast<const uint8_t*>(in.data()), in.size());
  }
}
#endif
