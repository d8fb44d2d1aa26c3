// Fuzz target for the arithmetic evaluator: any bytes must return promptly
// without a crash. Built alone with clang -fsanitize=fuzzer and
// -DBRONDEL_LIBFUZZER; otherwise a deterministic corpus runs it under gtest.
#include "worksheet/evaluate.h"
#include "worksheet/formula_internal.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

static int EvaluateOne(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  double out = 0;
  double v = EvaluateExpression(text, &out);
  // The value and the result variable agree, NaN included.
  if (!(v == out || (std::isnan(v) && std::isnan(out)))) __builtin_trap();
  // Whatever it gives, the number form is "OVF" or a finite number's text.
  std::string shown = formula::NumberText(v);
  if ((shown == "OVF") != (!std::isfinite(v) || std::fabs(v) > formula::kNumberLimit)) __builtin_trap();
  return 0;
}

#ifdef BRONDEL_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return EvaluateOne(data, size); }
#else
#include <gtest/gtest.h>

#include "fuzz_corpus.h"

TEST(EvaluateFuzz, DeterministicCorpus) {
  static const char* seeds[] = {"1+2x3", "((((((((((1))))))))))", "2^3^2", "5/0+2", "=5", "1e400",
                                "(0-8)^0.5", "2+3;4", "-5+2", "0|7&3<4>1!2=2"};
  for (const char* s : seeds)
    EvaluateOne(reinterpret_cast<const uint8_t*>(s), std::string_view(s).size());
  FuzzCorpus corpus(0x5eedu, "0123456789.+-x*/^|&<>!=() ;eEX9a");
  for (int i = 0; i < 200000; ++i) {
    const std::string& in = corpus.Next(i % 97 == 0 ? 12000 : 64);
    EvaluateOne(reinterpret_cast<const uint8_t*>(in.data()), in.size());
  }
}
#endif
