// Shared by the fuzz targets of the data-file check and repair: a scratch
// project with master, quantity and rate parameters, and a sound master
// file of rows with quantity and rate workup chains and a dead record,
// made once per process.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "base/recfile.h"
#include "fuzz_corpus.h"
#include "scratch_project.h"
#include "worksheet/clip_services.h"
#include "worksheet/ws.h"
#include "worksheet/ws_services.h"

namespace chainfuzz {

inline std::string Parms(const char* names, const char* widths, const char* flags, int n) {
  std::string out = std::to_string(n + 1) + "\r\n" + widths + "\r\n" + names + "\r\n";
  for (int row = 0; row < 12; row++) out += std::string(flags + row * n, n) + "\r\n";
  out += std::string(n, '0') + "\r\n" + std::string(n, '0') + "\r\n\r\n";
  for (int i = 0; i < n; i++) out += "\"\"\r\n";
  return out;
}

inline void Write(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct WORLD {
  WORLD() {
    char pattern[] = "/tmp/chainfuzzXXXXXX";
    dir = std::string(mkdtemp(pattern)) + "/";
    project.folder = dir;
    // REF, DESC, QTY (quantity workups), RATE (rate workups).
    const char* masterFlags =
        "0012"
        "1111"
        "0000"
        "0000"
        "1000"
        "0012"
        "2222"
        "0000"
        "0010"
        "0000"
        "0000"
        "1111";
    Write(dir + "M.PARMS", Parms("REF,DESC,QTY,RATE", "1,9,21,33,45", masterFlags, 4));
    const char* workupFlags =
        "012"
        "111"
        "000"
        "000"
        "000"
        "002"
        "222"
        "000"
        "010"
        "000"
        "000"
        "111";
    Write(dir + "FZ.QUANTITYPARMS", Parms("DESC,QTY,RATE", "1,13,23,33", workupFlags, 3));
    Write(dir + "FZ.RATEPARMS", Parms("DESC,QTY,RATE", "1,13,23,33", workupFlags, 3));
    project.quantity.SetFileName((dir + "FZ.QUANTITYPARMS").c_str());
    project.rate.SetFileName((dir + "FZ.RATEPARMS").c_str());
    project.quantity.Load();
    project.rate.Load();
    project.fixedPlaces = 2;
    clip.Data = dir;
    clip.Answer = 2;  // "List/Fix and Proceed"
    SetWsServices(&services);
    SetClipServices(&clip);
    sound = MakeSound();
    SetClipServices(nullptr);
    SetWsServices(nullptr);
  }
  ~WORLD() { std::filesystem::remove_all(dir); }

  // Six master rows; rows 2 and 5 with a quantity chain, row 3 with a rate
  // chain, one row deleted so that a dead record sits among them.
  std::string MakeSound() {
    const std::string file = dir + "M";
    std::filesystem::remove(file);
    WS ws;
    ws.Define(&project, 1, file.c_str(), (dir + "M.PARMS").c_str(), "Fuzz");
    if (!ws.Init() || !ws.Open(RF_UPDATE)) return "";
    for (int r = 1; r <= 7; r++) {
      if (r > 1) {
        ws.ClearRecordBuffer();
        ws.AddRecord();
      }
      ws.SetCell(r, 1, ("R" + std::to_string(r)).c_str());
      ws.SetCell(r, 2, "text");
    }
    ws.GotoRow(4);
    ws.DeleteRow();
    AddChain(ws, 2, 3, WSK_QUANTITY, 3);
    AddChain(ws, 3, 4, WSK_RATE, 2);
    AddChain(ws, 5, 3, WSK_QUANTITY, 4);
    ws.Close();
    return Read(file);
  }
  void AddChain(WS& parent, int row, int column, int kind, int rows) {
    parent.GotoRow(row);
    parent.CurrentColumn = column;
    WS child;
    child.Define(&project, kind, "", (dir + (kind == WSK_QUANTITY ? "FZ.QUANTITYPARMS" : "FZ.RATEPARMS")).c_str(), "W");
    if (!child.Init()) return;
    child.AttachToParent(&parent, 0, row, column);
    if (!child.Open(RF_UPDATE)) return;
    for (int r = 1; r <= rows; r++) {
      if (r > 1) {
        child.ClearRecordBuffer();
        child.AddRecord();
      }
      child.SetCell(r, 1, ("w" + std::to_string(r)).c_str());
      child.SetCell(r, 2, std::to_string(r).c_str());
    }
    const int h = child.HeaderRecord;
    child.Close();
    parent.SetCell(row, column, ("`" + std::to_string(h)).c_str());
  }

  std::string dir;
  std::string sound;
  SCRATCHPROJECT project{"FZ", ""};
  RECORDINGSERVICES services;
  RECORDINGCLIPSERVICES clip;
};

inline WORLD& World() {
  static WORLD world;
  return world;
}

// The gtest runs' inputs for a chain fuzz target: 300 of one to four edits
// of the sound file, then 50 whole files of bytes, each handed to `run`.
template <class RUN>
void RunEditsAndWholeFiles(FuzzCorpus& corpus, RUN run) {
  const size_t length = World().sound.size();
  for (int i = 0; i < 300; i++) {
    std::string input(1, '\0');
    const int edits = 1 + static_cast<int>(corpus.Rand() % 4);
    for (int e = 0; e < edits; e++) {
      const size_t at = corpus.Rand() % length;
      input.push_back(static_cast<char>(at >> 8));
      input.push_back(static_cast<char>(at & 255));
      const std::string& text = corpus.Next(6);
      input.push_back(static_cast<char>(text.size()));
      input += text;
    }
    run(input, "edit input " + std::to_string(i));
  }
  for (int i = 0; i < 50; i++) run("\1" + corpus.Next(400), "whole file " + std::to_string(i));
}

}  // namespace chainfuzz
