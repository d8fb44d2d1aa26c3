// Fuzz target for linked data files: the value a "`s" or "`l" link cell
// reads from the schedule file it names, whatever that file holds and
// whatever the link's column byte and name are. Built alone with clang
// -fsanitize=fuzzer and -DBRONDEL_LIBFUZZER; otherwise a deterministic
// corpus runs it under gtest.
#include <cstdint>
#include <string>

#include "fuzz_files.h"
#include "scratch_project.h"
#include "worksheet/ws.h"
#include "worksheet/ws_services.h"

namespace {

// The first byte is the link's column byte; the second, when below 128,
// ends a link name taken from the bytes after it; the rest is the file.
int LinkedFileOne(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string& dir = fuzzfiles::Folder("linkfuzz");
  static SCRATCHPROJECT project("FZ");
  project.folder = dir;
  RECORDINGSERVICES services;
  SetWsServices(&services);
  std::string link(1, static_cast<char>(data[0]));
  link += "12";
  size_t at = 2;
  if (data[1] < 128) {
    const size_t n = std::min<size_t>(data[1] % 12, size - 2);
    link += fuzzfiles::Bytes(data + 2, n);
    at += n;
  } else {
    link += "SCHD";
  }
  fuzzfiles::Write(dir + "SCHD.b0", fuzzfiles::Bytes(data + at, size - at));
  WS sheet;
  sheet.Define(&project, 1, "", "", "Fuzz");
  sheet.CurrentColumn = 1;
  sheet.DataFileLinkValue(link.c_str());
  SetWsServices(nullptr);
  return 0;
}

}  // namespace

#ifdef BRONDEL_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return LinkedFileOne(data, size); }
#else
#include <gtest/gtest.h>

#include "fuzz_corpus.h"

TEST(LinkedFileFuzz, AnyLinkedFileIsReadWithoutACrash) {
  FuzzCorpus corpus(37, "0123456789,-.\"\r\n ");
  for (int i = 0; i < 300; i++) {
    std::string input;
    input.push_back(static_cast<char>(20 + corpus.Rand() % 8));
    input.push_back(static_cast<char>(i % 3 ? 200 : corpus.Rand() % 16));
    input += corpus.Next(400);
    LinkedFileOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
}
#endif
