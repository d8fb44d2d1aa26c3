// Fuzz target for the record-file readers, the backup-record restore and
// the comma-list and pattern helpers: any bytes must be read without a
// crash, every loop must end, and a restore never writes outside its
// folder. Built alone with clang -fsanitize=fuzzer and -DBRONDEL_LIBFUZZER;
// otherwise a deterministic corpus runs it under gtest.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "base/recfile.h"
#include "base/strings.h"

namespace {

// Feeds one input to the record readers, then to the backup restore, then to the text helpers, and
// traps when a loop does not end or a file turns up outside its folder. The input passes through a
// file in a temporary folder that is made on first use and shared by all later inputs; the restore
// writes to a subfolder that is emptied again each time. The gtest corpus calls the same entry
// point as the fuzzer.
std::string& Folder() {
  static std::string folder = [] {
    char tmpl[] = "/tmp/recfile_fuzzXXXXXX";
    return std::string(mkdtemp(tmpl) ? tmpl : "/tmp");
  }();
  return folder;
}

void ReadEveryWay(const std::string& path, int style) {
  RECFILE f;
  if (!f.Open(path.c_str(), RF_READ)) return;
  char buf[64];
  for (int step = 0; step < 100000; ++step) {
    // The style sets which reader comes first and the step rotates through all nine. A 13-byte
    // input has style 4, so it starts with ReadIntField and reaches ReadField at step 5.
    switch ((style + step) % 9) {
      case 0: f.ReadField(buf); break;
      case 1: f.ReadLine(buf); break;
      case 2: f.ReadQuotedField(buf); break;
      case 3: f.ReadQuotedLine(buf); break;
      case 4: { int n; f.ReadIntField(n); break; }
      case 5: { double d; f.ReadDoubleLine(d); break; }
      case 6: f.ReadChar(); break;
      case 7: { COLOURPAIR p; f.ReadColourPair(p); unsigned char font[60]; f.ReadFixed60(font); break; }
      case 8: f.SkipLine(); break;
    }
    if (std::strlen(buf) >= sizeof buf) __builtin_trap();
    if (f.Failed()) return;
  }
  __builtin_trap();  // a reader that never reaches the end
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace fs = std::filesystem;
  const std::string root = Folder();
  const std::string in = root + "/input";
  const std::string restored = root + "/restored";
  {
    FILE* f = std::fopen(in.c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  ReadEveryWay(in, size % 9);

  // Restore records as long as the archive names plain files.
  fs::create_directories(restored);
  {
    RECFILE archive;
    if (archive.Open(in.c_str(), RF_READ)) {
      for (int i = 0; i < 1000; ++i) {
        int kind = -1;
        // The kind is read here, ahead of the restore, which continues with the rest of the
        // record.
        archive.ReadIntField(kind);
        if (archive.Failed() || kind != kBackupPlainFileKind) break;
        archive.RestoreBackupFileRecord((restored + "/").c_str());
        if (archive.Failed()) break;
      }
    }
  }
  for (auto& e : fs::directory_iterator(root))
    if (e.path() != in && e.path() != restored) __builtin_trap();  // escaped its folder
  // The next input must not find files restored from this one.
  fs::remove_all(restored);

  // The text helpers on the same bytes as a NUL-terminated text.
  std::string text(reinterpret_cast<const char*>(data), size);
  // Cuts the text at its first NUL, so that size() agrees with what the helpers see.
  text = text.c_str();
  int position = 1;
  // A text of n characters holds at most n + 1 fields, so n + 2 calls must be enough to set
  // HelperError. For "a,b" the fifth call traps if it is still clear.
  for (int i = 0; i <= static_cast<int>(text.size()) + 1; ++i) {
    NextCommaField(text.c_str(), position);
    if (HelperError) break;
    if (i == static_cast<int>(text.size()) + 1) __builtin_trap();
  }
  char field[16];
  GetCommaField(static_cast<int>(size % 5), field, text.c_str());
  FindInCommaList("a", text.c_str());
  if (text.size() > 1) FindPattern(text.substr(0, 2).c_str(), text.c_str(), 1, static_cast<int>(size % 2));
  char escaped[40];
  std::snprintf(escaped, sizeof escaped, "%s", text.c_str());
  XmlEscape(escaped);
  char number[40];
  // A fresh copy, because XmlEscape worked on the other one in place. A 17-byte input gives 1
  // decimal, width 5 and commas on.
  std::snprintf(number, sizeof number, "%s", text.c_str());
  FormatNumberInPlace(number, static_cast<int>(size % 4), static_cast<int>(size % 12), static_cast<int>(size % 2));
  return 0;
}

#ifndef BRONDEL_LIBFUZZER
#include <gtest/gtest.h>

// There are no expectations: a trap ends the process, so reaching the end is the pass.
TEST(RecfileFuzz, DeterministicCorpus) {
  static const char* seeds[] = {
      "0,3,a.txt\r\nx\r\ny\r\n\n", "0,1,..\\up\r\n\n", "0,2,/abs\r\nq\n\n", "0,-4,n\r\n",
      "\"open quote,\r\n", "a,\"b,c\",d,\r\n", "\xFF\xFF\xFF", "0,99999999999,x\r\n",
      "0,2,sub\\deep\\f.txt\r\nab\n\n", "0,1,C:\\x\r\n\n", "", "\r\r\r\n\n,,,,\"\"\"",
  };
  for (const char* s : seeds) LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s), std::strlen(s));
  const std::string alphabet = "0,1,2\"\r\n\\/.ab!?x-+9e";
  // The xorshift state must not be zero, or it would stay zero; the fixed start makes each run
  // repeat the same inputs.
  uint64_t state = 0x5eed;
  for (int i = 0; i < 3000; ++i) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Odd rounds begin like a record, for example "0,3,", so that the random bytes land in the
    // later fields.
    std::string in = i % 2 ? "0," + std::to_string(state % 5) + "," : "";
    // One round in fifty may reach 3999 bytes, the others at most 59.
    const size_t n = state % (i % 50 == 0 ? 4000 : 60);
    for (size_t k = 0; k < n; ++k) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      in.push_back(state % 29 == 0 ? static_cast<char>(state >> 9) : alphabet[(state >> 9) % alphabet.size()]);
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(in.data()), in.size());
  }
  // Has to come last, since Folder() would go on naming the deleted folder without making it
  // again.
  std::filesystem::remove_all(Folder());
}
#endif
