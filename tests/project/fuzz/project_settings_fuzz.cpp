// Fuzz target over every reader of a project's settings files: damaged,
// truncated and over-long input must give a sane value or a default, never
// a crash or an out-of-range field. Built alone with clang
// -fsanitize=fuzzer and -DBRONDEL_LIBFUZZER; otherwise a deterministic
// corpus runs it under gtest.
#include <stdlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "project/currencies.h"
#include "project/settings_files.h"
#include "project/subcategories.h"

namespace {

// Turns one byte string into one run of a settings reader: the first byte picks the reader, the
// rest goes to a scratch file, and what the reader fills in is checked for terminators and ranges.
// A breach ends in a trap, which stops the process in the fuzzer and in the test alike. The inputs
// share one temporary folder, made on first use, and each overwrites the same settings file, so
// runs must follow one another. The test build damages sound samples and feeds them through the
// same entry.
std::string Folder() {
  static std::string folder = [] {
    char pattern[] = "/tmp/settingsfuzzXXXXXX";
    return std::string(mkdtemp(pattern)) + "/";
  }();
  return folder;
}

// Truncating keeps the tail of a longer earlier input out of this one, and the stream closes on
// return, so the bytes are in the file before a reader opens it.
void Write(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// N comes from the array type itself, so the scan stops at the field's end even when no terminator
// is there.
template <size_t N>
void MustBeTerminated(const char (&text)[N]) {
  if (strnlen(text, N) >= N) __builtin_trap();
}

// The first byte chooses the reader; the rest is the file.
int RunOne(const uint8_t* data, size_t size) {
  // Without a first byte there is no reader to choose, and size - 1 would wrap to a huge length.
  if (size < 1) return 0;
  const std::string path = Folder() + "J.settings";
  Write(path, data + 1, size - 1);
  switch (data[0] % 6) {
    case 0: {
      projectfiles::DEFAULTS d;
      projectfiles::ReadDefaults(path, d);
      // In this list the arrays decay to pointers and lose their size, so the bound of 80 is
      // written by hand and must follow the fields' declarations.
      for (const char* t : {d.Title, d.SubTitle, d.Location, d.Estimator, d.Text25, d.SectionWord})
        if (strnlen(t, 80) >= 80) __builtin_trap();
      MustBeTerminated(d.BidCurrency);
      MustBeTerminated(d.Password);
      MustBeTerminated(d.CurrencySymbol);
      MustBeTerminated(d.CategoryCodes);
      MustBeTerminated(d.CategoryNames);
      // The result is dropped; the call is there to run the writer over whatever values the
      // damaged file left.
      projectfiles::DefaultsBytes(d);
      break;
    }
    case 1: {
      std::vector<projectfiles::VARIABLE> v;
      projectfiles::ReadVariables(path, v);
      if (v.size() > projectfiles::kMaxVariables) __builtin_trap();
      for (const auto& e : v) {
        MustBeTerminated(e.Name);
        MustBeTerminated(e.Description);
        MustBeTerminated(e.Value);
      }
      break;
    }
    case 2: {
      std::string code;
      projectfiles::ReadLibraryCode(path, code);
      if (code.size() > 30) __builtin_trap();
      projectfiles::ReadRelease(path);
      break;
    }
    case 3: {
      SUBCATEGORIES s(path, "LA,MA,TM,PO,PE,SC", nullptr);
      for (const auto& b : s.Blocks)
        for (int k = 0; k < SUBCATEGORIES::kEntries; ++k) {
          MustBeTerminated(b.Codes[k]);
          MustBeTerminated(b.Names[k]);
        }
      s.Adjustment("LA01");
      s.Bytes();
      break;
    }
    case 4: {
      CURRENCYTABLE c(path);
      c.Read();
      if (c.Bid < 0 || c.Bid > CURRENCYTABLE::kRows) __builtin_trap();
      for (int r = 0; r < CURRENCYTABLE::kRows; ++r) {
        MustBeTerminated(c.Codes[r]);
        MustBeTerminated(c.Names[r]);
      }
      c.IndexOf("USD");
      break;
    }
    default: {
      // A category code list from the input.
      std::string codes(reinterpret_cast<const char*>(data + 1), std::min<size_t>(size - 1, 200));
      // The list ends at its first zero byte, so "LA", zero, "MA" becomes "LA"; with no zero byte
      // nothing is erased.
      codes.erase(std::find(codes.begin(), codes.end(), '\0'), codes.end());
      // Nothing here writes a file named "none", so only the code list varies.
      SUBCATEGORIES s(Folder() + "none", codes, nullptr);
      for (const auto& b : s.Blocks) MustBeTerminated(b.Code);
      s.Adjustment(codes);
      break;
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

namespace {

// The order must match the cases in RunOne, as the index is also the selector byte.
const char* const kSound[] = {
    "3\r\n2\r\n1\r\nTitle\r\nSub\r\nLoc\r\nGBP\r\nEst\r\nm2\r\n\r\n$\r\nLA,MA\r\nLabour\r\n1\r\n"
    "12.500000\r\n0.000000\r\n3.250000\r\n0.000000\r\n0.000000\r\n7.000000\r\n0.125000\r\n"
    "4\r\n1\r\n1\r\nText 25\r\nText 26\r\nBILL\r\n1\r\n0\r\n1\r\n",
    "\"WIDTH\",\"Gross width\",\"12.5\"\r\n\"H\",\"Height\",\"3\"\r\n",
    "\"LIBJOB\"\r\nVersion 6 Release 2.408\r\n",
    "\"01\"\r\n\"Site labour\"\r\n12.500000\r\n\"02\"\r\n\"Gang\"\r\n0.000000\r\n",
    "2\r\nUSD,US Dollar,1.000000\r\nGBP,Pound Sterling,0.800000\r\n,,0.000000\r\n",
    "LA,MA,TM,PO,PE,SC",
};

std::string Damage(const std::string& sound, FuzzCorpus& corpus) {
  std::string out = sound;
  int edits = 1 + static_cast<int>(corpus.Rand() % 4);
  // An erase can empty the text, and a remainder by size zero is undefined, so the edits stop
  // there.
  for (int i = 0; i < edits && !out.empty(); i++) {
    size_t at = static_cast<size_t>(corpus.Rand() % out.size());
    switch (corpus.Rand() % 4) {
      case 0: out[at] = static_cast<char>(corpus.Rand()); break;
      case 1: out.erase(at, 1 + corpus.Rand() % 8); break;
      case 2: out.insert(at, std::string(corpus.Rand() % 2000, 'x')); break;  // an over-long line
      default: out.insert(at, corpus.Next(6)); break;
    }
  }
  return out;
}

}  // namespace

TEST(ProjectSettingsFuzz, DamagedTruncatedAndOverlongFilesReadSafely) {
  FuzzCorpus corpus(19, "0123456789,.-\"\r\n LAMSUD$");
  for (int i = 0; i < 600; i++) {
    const int reader = i % 6;
    std::string input(1, static_cast<char>(reader));
    std::string sound = kSound[reader];
    // The + 1 lets the cut keep anything from no bytes to the whole sample.
    input += i % 3 == 2 ? sound.substr(0, corpus.Rand() % (sound.size() + 1)) : Damage(sound, corpus);
    RunOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  for (int i = 0; i < 300; i++) {
    std::string input = std::string(1, static_cast<char>(i % 6)) + corpus.Next(400);
    RunOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  // The folder's name is kept but the folder is not made again, so no input can be run after this.
  std::filesystem::remove_all(Folder());
}
#endif
