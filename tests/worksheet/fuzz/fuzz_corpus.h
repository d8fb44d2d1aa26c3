// A deterministic generator of fuzz inputs drawn mostly from an alphabet,
// with now and then an arbitrary byte, for running fuzz targets under gtest.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class FuzzCorpus {
 public:
  FuzzCorpus(uint64_t seed, std::string_view alphabet) : state_(seed | 1), alphabet_(alphabet) {}

  // The next input, of at most maxLength bytes; valid until the next call.
  const std::string& Next(size_t maxLength) {
    size_t n = static_cast<size_t>(Rand() % (maxLength + 1));
    text_.clear();
    for (size_t i = 0; i < n; ++i) {
      uint64_t r = Rand();
      if (r % 23 == 0) text_.push_back(static_cast<char>(r >> 8));
      else text_.push_back(alphabet_[static_cast<size_t>((r >> 8) % alphabet_.size())]);
    }
    return text_;
  }

  uint64_t Rand() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }

 private:
  uint64_t state_;
  std::string alphabet_;
  std::string text_;
};
