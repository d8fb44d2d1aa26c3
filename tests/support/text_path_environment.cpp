// The number paths of recalculation off for a whole test binary when
// BRONDEL_TEXT_PATH is set (the text_path ctest entries), so that every
// assertion of the ordinary suite holds the text path to the same answers.
// Tests about a number path itself switch it on with a WS::QUICKPATHSCOPE;
// the environment fails the run when a test leaves the switch moved.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "worksheet/ws.h"

namespace {

class TEXTPATHENVIRONMENT : public ::testing::Environment {
 public:
  void SetUp() override {
    const char* value = std::getenv("BRONDEL_TEXT_PATH");
    if (value && *value && *value != '0') textPath_.emplace(false);
    want_ = WS::QuickPaths;
  }
  void TearDown() override {
    EXPECT_EQ(want_, WS::QuickPaths) << "a test left the number paths switched";
    textPath_.reset();
  }

 private:
  std::optional<WS::QUICKPATHSCOPE> textPath_;
  bool want_ = true;
};

[[maybe_unused]] ::testing::Environment* const gTextPath = ::testing::AddGlobalTestEnvironment(new TEXTPATHENVIRONMENT);

}  // namespace
