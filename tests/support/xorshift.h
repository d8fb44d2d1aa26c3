// A small fixed-seed generator for the tests' random sweeps: the same
// numbers on every run and machine.
#pragma once

#include <cstdint>

namespace testsupport {

// Marsaglia's xorshift64; next() gives the next number of the sequence.
class XORSHIFT {
 public:
  explicit XORSHIFT(uint64_t seed) : state_(seed) {}
  uint64_t operator()() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }

 private:
  uint64_t state_;
};

}  // namespace testsupport
