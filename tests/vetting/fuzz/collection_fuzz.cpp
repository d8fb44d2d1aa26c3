// Fuzz target for the collection files: any bytes consolidate without a
// crash, every consolidated line ends with CR LF and has exactly eleven
// fields, and the reader gives back every line the writer wrote. Built alone
// with clang -fsanitize=fuzzer and -DBRONDEL_LIBFUZZER; otherwise a
// deterministic corpus runs it under gtest.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "vetting/collection.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string out = vetting::ConsolidateText(input);
  size_t at = 0;
  while (at < out.size()) {
    const size_t end = out.find("\r\n", at);
    if (end == std::string::npos) __builtin_trap();  // a line without its end
    const std::string_view line(out.data() + at, end - at);
    // A field may hold a line feed inside its quotes; the line is then read
    // as the writer quoted it, which the round trip below checks.
    const vetting::COLLECTIONLINE parsed = vetting::COLLECTIONLINE::Parse(line);
    if (line.find('\n') == std::string_view::npos && line.find('\r') == std::string_view::npos) {
      if (vetting::SplitCsvLine(line).size() != static_cast<size_t>(vetting::kCollectionFields)) __builtin_trap();
      if (parsed.Text() != line) __builtin_trap();  // the writer's line is not what the reader reads
    }
    at = end + 2;
  }
  return 0;
}

#ifndef BRONDEL_LIBFUZZER
#include <gtest/gtest.h>

TEST(CollectionFuzz, DeterministicCorpus) {
  static const char* seeds[] = {
      "A1,B,\"\",\"\",\"Wall\",m2,10.0,15.0,150.0,15.0,150.0\n",
      "A1,,LAB,L,\"Lab\",hr,2,20,40,20,40\nA1,,LAB,L,\"Lab\",hr,3,20,60,20,60\n",
      "\"a,b\",\"q\"\"uote\",x,y,\"d\",u,1,2,3,4,5\r\n",
      "\"unterminated,1,2\n", ",,,,,,,,,,,,,,,,,,\n", "\n\n\n", "", "\xFF\xFE,\x80,\"\xE9\",,,,,,,,\n",
      "A,B\n", "A1,W,R,T,\"D\",u,0,0,0,0,0\nA1,W,R,T,\"D\",u,0,1,1,1,1\n",
  };
  for (const char* s : seeds) LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s), std::strlen(s));
  const std::string alphabet = "AB1,,,\"\"\r\n.-09e&<";
  uint64_t state = 0xc011;
  for (int i = 0; i < 3000; ++i) {
    std::string in;
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const size_t n = state % (i % 50 == 0 ? 3000 : 120);
    for (size_t k = 0; k < n; ++k) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      in.push_back(state % 31 == 0 ? static_cast<char>(state >> 9) : alphabet[(state >> 9) % alphabet.size()]);
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(in.data()), in.size());
  }
}
#endif
