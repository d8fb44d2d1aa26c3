// The modal depth's bookkeeping: loops count in and out, and a leave with no
// loop running never takes the depth below 0.
#include "ui/window_table.h"

#include <gtest/gtest.h>

namespace {

class ModalDepthTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetWindowTable(); }
  void TearDown() override { ResetWindowTable(); }
};

TEST_F(ModalDepthTest, NestedLoopsCountInAndOut) {
  EnterModalLoop();
  EnterModalLoop();
  EXPECT_EQ(ModalDepth, 2);
  LeaveModalLoop();
  EXPECT_EQ(ModalDepth, 1);
  LeaveModalLoop();
  EXPECT_EQ(ModalDepth, 0);
}

// A reset while a loop runs (or any unpaired leave) is a fault that the
// debug build stops at; a release build keeps the depth at 0, so the main
// window's menu and tabs do not stay open under a box.
TEST_F(ModalDepthTest, ALeaveWithoutALoopKeepsTheDepthAtZero) {
#ifdef NDEBUG
  LeaveModalLoop();
  EXPECT_EQ(ModalDepth, 0);
  EnterModalLoop();
  EXPECT_EQ(ModalDepth, 1);
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(LeaveModalLoop(), "ModalDepth > 0");
#endif
}

}  // namespace
