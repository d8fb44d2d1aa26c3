// Fuzz target for the resource library file: whatever the library's data
// file holds, building its code table (with its check), looking codes up
// and reading their rows must end without a crash. Built alone with clang
// -fsanitize=fuzzer and -DBRONDEL_LIBFUZZER; otherwise a deterministic
// corpus runs it under gtest.
#include <cstdint>
#include <string>

#include "base/recfile.h"
#include "fuzz_files.h"
#include "scratch_project.h"
#include "worksheet/rcf.h"
#include "worksheet/ws_services.h"

namespace {

int ResourceLibraryOne(const uint8_t* data, size_t size) {
  const std::string& dir = fuzzfiles::Folder("rcffuzz");
  static SCRATCHPROJECT project("FZ");
  project.folder = dir;
  static const bool parms = [&dir] {
    const char* flags = "0012" "1111" "0000" "0000" "1000" "0000" "2222" "0000" "0000" "0000" "0000" "1111";
    fuzzfiles::Write(dir + "FZ.RESOURCEPARMS", fuzzfiles::Parms("CODE,DESCRIPTION,UNIT,RATE", "1,21,51,61,73", flags, 4));
    return true;
  }();
  (void)parms;
  RECORDINGSERVICES services;
  SetWsServices(&services);
  fuzzfiles::Write(dir + "FZ.RESOURCES", fuzzfiles::Bytes(data, size));
  {
    RCF library(&project);
    if (library.Open(RF_READ)) {
      library.BuildCodeTable(1);
      for (const char* code : {"A1", "", "ZZZ", "A"}) {
        int entry = library.FindResourceIndex(code);
        if (entry >= 0) library.GetResourceRow(entry);
      }
      library.Close();
    }
  }
  SetWsServices(nullptr);
  return 0;
}

}  // namespace

#ifdef BRONDEL_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return ResourceLibraryOne(data, size); }
#else
#include <gtest/gtest.h>

#include "fuzz_corpus.h"

TEST(ResourceLibraryFuzz, AnyLibraryFileIsReadWithoutACrash) {
  FuzzCorpus corpus(31, "0123456789,-\"\r\n A1Z`");
  for (int i = 0; i < 200; i++) {
    const std::string& bytes = corpus.Next(600);
    ResourceLibraryOne(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}
#endif
