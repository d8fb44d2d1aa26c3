// Work shared among threads with its results handed on in order: every
// piece done once, handed on in the order n - 1, 0, ..., n - 1 and only
// when done, the hand-over stopped when asked, and an exception thrown on
// once every thread is joined, whatever the number of threads.
#include "vetting/vetgen_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(EachOnThreads, EveryPieceIsDoneOnceAndHandedOnInOrderWhenDone) {
  for (unsigned threads : {1u, 2u, 4u, 9u})
    for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{7}, size_t{60}}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", pieces " + std::to_string(n));
      std::vector<std::atomic<int>> times(n);
      std::vector<std::string> results(n);
      std::vector<size_t> order;
      bool handedUndone = false;
      vetting::EachOnThreads(
          n, threads,
          [&](size_t i) {
            ++times[i];
            results[i] = std::string(1000 + 50 * (i % 5), static_cast<char>('a' + i % 26));
          },
          [&](size_t step, size_t i) {
            order.push_back(i);
            if (results[i].empty()) handedUndone = true;
            EXPECT_EQ(i, step == 0 ? n - 1 : step - 1);
            return true;
          });
      for (size_t i = 0; i < n; ++i) EXPECT_EQ(times[i], 1) << i;
      EXPECT_EQ(order.size(), n ? n + 1 : 0);
      EXPECT_FALSE(handedUndone);
    }
}

TEST(EachOnThreads, AHandOverRefusedStopsTheRestButNotTheWork) {
  for (unsigned threads : {1u, 3u}) {
    std::vector<std::atomic<int>> times(10);
    int handed = 0;
    vetting::EachOnThreads(
        10, threads, [&](size_t i) { ++times[i]; },
        [&](size_t step, size_t) {
          ++handed;
          return step < 2;
        });
    EXPECT_EQ(handed, 3) << threads;
    for (auto& t : times) EXPECT_EQ(t, 1) << threads;
  }
}

TEST(EachOnThreads, AnExceptionIsThrownOnOnceAllAreJoined) {
  for (unsigned threads : {1u, 4u}) {
    std::atomic<int> done{0};
    std::vector<size_t> handed;
    EXPECT_THROW(vetting::EachOnThreads(
                     20, threads,
                     [&](size_t i) {
                       if (i == 5) throw std::runtime_error("no room");
                       ++done;
                     },
                     [&](size_t, size_t i) {
                       handed.push_back(i);
                       return true;
                     }),
                 std::runtime_error)
        << threads;
    // Nothing from the piece that failed, or after it, was handed on.
    for (size_t i : handed) EXPECT_TRUE(i == 19 || i < 5) << threads << ": " << i;
    EXPECT_LE(done.load(), 19);
  }
  EXPECT_THROW(vetting::EachOnThreads(
                   8, 3, [](size_t) {},
                   [](size_t step, size_t) -> bool {
                     if (step == 2) throw std::runtime_error("disk");
                     return true;
                   }),
               std::runtime_error);
}

}  // namespace
