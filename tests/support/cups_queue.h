// The local cups-pdf queue that printing tests send jobs to: its name, whether
// it is reachable, and where the PDF of a job turns up.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport {

// BRONDEL_CUPS_QUEUE, or "PDF" (the queue tools/start-cups-for-tests adds).
std::string CupsQueueName();
bool CupsQueueReachable();
// The PDF the queue made of the job whose title begins with `token`, once it
// is complete; empty when none arrived within the limit.
std::filesystem::path WaitForCupsOutput(const std::string& token, std::chrono::seconds limit);

}  // namespace testsupport

// In a test body: skips when the queue is not there, or fails where CI
// requires it (BRONDEL_REQUIRE_CUPS).
#define REQUIRE_CUPS_QUEUE()                                                                  \
  do {                                                                                        \
    if (!testsupport::CupsQueueReachable()) {                                                 \
      if (std::getenv("BRONDEL_REQUIRE_CUPS"))                                                \
        FAIL() << "CUPS queue " << testsupport::CupsQueueName() << " is not reachable";       \
      GTEST_SKIP() << "no CUPS queue " << testsupport::CupsQueueName();                       \
    }                                                                                         \
  } while (0)
