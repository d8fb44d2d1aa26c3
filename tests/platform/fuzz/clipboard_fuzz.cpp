// Fuzz target for clipboard text from the desktop: any bytes convert without
// a crash into program text whose line ends are all CR LF, and converting
// that back and forth again changes nothing. Built alone with clang
// -fsanitize=fuzzer and -DBRONDEL_LIBFUZZER; otherwise a deterministic
// corpus runs it under gtest.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/clipboard.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view desktop(reinterpret_cast<const char*>(data), size);
  std::string program = plat::ClipboardTextFromDesktop(desktop);
  for (size_t i = 0; i < program.size(); ++i) {
    if (program[i] == '\0') __builtin_trap();
    if (program[i] == '\r' && (i + 1 >= program.size() || program[i + 1] != '\n')) __builtin_trap();
    if (program[i] == '\n' && (i == 0 || program[i - 1] != '\r')) __builtin_trap();
  }
  if (plat::ClipboardTextFromDesktop(plat::ClipboardTextToDesktop(program)) != program) __builtin_trap();
  return 0;
}

#ifndef BRONDEL_LIBFUZZER
#include <gtest/gtest.h>

#include <random>

TEST(ClipboardFuzz, DeterministicCorpus) {
  static const char* seeds[] = {"\xC2\xA3\r\n", "\r\r\n\n", "\xF0\x9F\x98\x80", "\xE2\x82", "\xFF\xFE", "a\tb\nc"};
  for (const char* s : seeds)
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s), std::string_view(s).size());
  // Bytes weighted towards line ends and the lead and continuation bytes of
  // UTF-8, where the conversion has its cases.
  static const uint8_t alphabet[] = {'\r', '\n', '\t', 'a', 0, 0x80, 0xA3, 0xBF, 0xC2, 0xC3, 0xE2, 0xED,
                                     0xF0, 0xF4, 0xF5, 0xFF, 0x82, 0x9C, 0xAC};
  std::mt19937 rng(0x5eedu);
  std::string in;
  for (int i = 0; i < 100000; ++i) {
    in.resize(rng() % (i % 101 == 0 ? 4000 : 24));
    for (char& c : in)
      c = static_cast<char>(rng() % 4 == 0 ? rng() % 256 : alphabet[rng() % sizeof alphabet]);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(in.data()), in.size());
  }
}
#endif
