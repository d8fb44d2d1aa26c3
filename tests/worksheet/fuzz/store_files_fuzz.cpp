// Fuzz target for the store's readers: damaged parameter files and data
// files must be refused or read without a crash, and walking and editing a
// damaged sheet must end. Built alone with clang -fsanitize=fuzzer and
// -DBRONDEL_LIBFUZZER; otherwise a deterministic corpus runs it under gtest.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "base/recfile.h"
#include "worksheet/parms.h"
#include "worksheet/ws.h"
#include "worksheet/ws_services.h"

namespace {

const char kParms[] =
    "3\r\n1,31,41\r\nNAME,QTY\r\n01\r\n11\r\n00\r\n00\r\n00\r\n00\r\n02\r\n00\r\n01\r\n00\r\n00\r\n11\r\n00\r\n00\r\n"
    "\r\n\"\"\r\n\"A\"\r\n";

std::string Folder() {
  static std::string folder = [] {
    char pattern[] = "/tmp/storefuzzXXXXXX";
    return std::string(mkdtemp(pattern)) + "/";
  }();
  return folder;
}

void Write(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// The first byte chooses the target; the rest is the file.
int RunOne(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  RECORDINGSERVICES services;
  SetWsServices(&services);
  if (data[0] & 1) {
    Write(Folder() + "f.PARMS", data + 1, size - 1);
    PARMS p;
    p.SetFileName((Folder() + "f.PARMS").c_str());
    if (p.Load()) {
      if (p.count < 2 || p.count > 50) __builtin_trap();
      p.InsertColumn(1);
      p.DeleteColumn(1);
      p.RenumberColumnLetters(1, 1);
    }
  } else {
    std::ofstream(Folder() + "d.PARMS", std::ios::binary) << kParms;
    Write(Folder() + "d", data + 1, size - 1);
    WS ws;
    ws.Define(nullptr, 1, (Folder() + "d").c_str(), (Folder() + "d.PARMS").c_str(), "");
    if (ws.Init() && ws.Open(RF_UPDATE)) {
      int steps = 0;
      if (ws.FirstRow())
        while (ws.NextRow() && steps < 10000) steps++;
      ws.GotoRow(ws.Rows / 2 + 1);
      ws.SetCell(ws.CurrentRow, 2, "7");
      ws.InsertRow();
      ws.DeleteRow();
      ws.ClearRecordBuffer();
      ws.AddRecord();
      ws.Close();
    }
  }
  SetWsServices(nullptr);
  return 0;
}

}  // namespace

#ifdef BRONDEL_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return RunOne(data, size); }
#else
#include <gtest/gtest.h>

#include "fuzz_corpus.h"

namespace {

// Damages a sound file: overwrites, drops or repeats a few bytes.
std::string Damage(const std::string& sound, FuzzCorpus& corpus) {
  std::string out = sound;
  int edits = 1 + static_cast<int>(corpus.Rand() % 4);
  for (int i = 0; i < edits && !out.empty(); i++) {
    size_t at = static_cast<size_t>(corpus.Rand() % out.size());
    switch (corpus.Rand() % 3) {
      case 0: out[at] = corpus.Next(1).empty() ? '\0' : corpus.Next(1)[0]; break;
      case 1: out.erase(at, 1 + corpus.Rand() % 8); break;
      default: out.insert(at, corpus.Next(6)); break;
    }
  }
  return out;
}

}  // namespace

TEST(StoreFilesFuzz, DamagedFilesAreRefusedOrRead) {
  // A sound data file of a few rows, written by the store itself.
  std::ofstream(Folder() + "sound.PARMS", std::ios::binary) << kParms;
  std::filesystem::remove(Folder() + "sound");
  {
    RECORDINGSERVICES services;
    SetWsServices(&services);
    WS ws;
    ws.Define(nullptr, 1, (Folder() + "sound").c_str(), (Folder() + "sound.PARMS").c_str(), "");
    ASSERT_EQ(1, ws.Init());
    ASSERT_EQ(1, ws.Open(RF_UPDATE));
    for (int i = 0; i < 5; i++) {
      ws.ClearRecordBuffer();
      std::snprintf(ws.CellPtr(1), 30, "row %d", i);
      ws.AddRecord();
    }
    ws.SetCell(2, 2, "`3");
    ws.Close();
    SetWsServices(nullptr);
  }
  std::ifstream in(Folder() + "sound", std::ios::binary);
  std::string sound((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  FuzzCorpus corpus(7, "0123456789,-\"\r\n `ABC.");
  for (int i = 0; i < 400; i++) {
    bool parms = i % 2 == 1;
    std::string input(1, parms ? '\1' : '\0');
    input += Damage(parms ? std::string(kParms) : sound, corpus);
    RunOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  for (int i = 0; i < 200; i++) {
    const std::string& bytes = corpus.Next(300);
    std::string input = std::string(1, static_cast<char>(i & 1)) + bytes;
    RunOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  std::filesystem::remove_all(Folder());
}
#endif
