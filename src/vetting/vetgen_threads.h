// Work on a few threads with its results handed on in order, for
// generation's pure steps (plain strings in, plain strings out): the
// threads never touch the engine, and all are joined before it returns.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vetting {

// work(0) to work(n - 1), each once, on up to `threads` threads (the
// caller's among them), while the caller hands the results on in the order
// n - 1, 0, 1, ..., n - 1: use(step, i) for steps 0 to n, each as soon as
// work(i) is done (the caller works too while it waits). Once use says
// false no step more is handed on. Every thread is joined when it returns;
// an exception from work or use (memory running out) is thrown on then,
// and no result after it is handed on.
template <typename WORK, typename USE>
void EachOnThreads(size_t n, unsigned threads, WORK work, USE use) {
  if (!n) return;
  std::mutex m;
  std::condition_variable cv;
  std::vector<char> done(n, 0);
  std::exception_ptr failed;
  // The work is taken in the order its results are first wanted.
  std::atomic<size_t> next{0};
  auto take = [&](size_t& i) {
    const size_t k = next.fetch_add(1);
    if (k >= n) return false;
    i = k == 0 ? n - 1 : k - 1;
    return true;
  };
  auto doOne = [&](size_t i) {
    std::exception_ptr thrown;
    try {
      work(i);
    } catch (...) {
      thrown = std::current_exception();
    }
    {
      std::lock_guard<std::mutex> lock(m);
      if (thrown && !failed) failed = thrown;
      done[i] = 1;
    }
    cv.notify_all();
  };
  auto run = [&] {
    for (size_t i; take(i);) doOne(i);
  };
  std::vector<std::thread> helpers;
  for (unsigned t = 1; t < threads && t < n; ++t) {
    try {
      helpers.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // no thread to be had: the others (the caller at least) do the rest
    }
  }
  auto failedYet = [&] {
    std::lock_guard<std::mutex> lock(m);
    return failed != nullptr;
  };
  try {
    for (size_t step = 0; step <= n; ++step) {
      const size_t wanted = step == 0 ? n - 1 : step - 1;
      for (;;) {
        {
          std::unique_lock<std::mutex> lock(m);
          if (done[wanted]) break;
        }
        if (size_t i; take(i)) {
          doOne(i);
          continue;
        }
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return done[wanted] != 0; });
        break;
      }
      if (failedYet() || !use(step, wanted)) break;
    }
  } catch (...) {
    std::lock_guard<std::mutex> lock(m);
    if (!failed) failed = std::current_exception();
  }
  run();  // whatever is left when the hand-over stopped early
  for (std::thread& h : helpers) h.join();
  if (failed) std::rethrow_exception(failed);
}

}  // namespace vetting
