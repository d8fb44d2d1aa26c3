// Window-modal loops: what the scope and the run change while a loop runs,
// that all of it comes back however the loop ends, and what ends a loop.
#include "ui/modal_loop.h"

#include <cstdio>
#include <string>

#include "ui/wdw.h"
#include "ui_fixture.h"

namespace {

using uitest::UiTest;
namespace am = plat::automation;

class PLAINWDW : public WDW {
 public:
  explicit PLAINWDW(const char* title) {
    WINDOWDEF def;
    InitWindowDef(&def);
    std::snprintf(def.title, sizeof def.title, "%s", title);
    Create(&def);
    SetPosition(40, 40, 200, 100);
    Restore();
  }
  ~PLAINWDW() override { Destroy(); }
};

struct STATE {
  int flag, depth;
  plat::Hwnd keyboard;
  bool otherEnabled, handDisabledEnabled;
  bool operator==(const STATE&) const = default;
};

class ModalLoop : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    StartMain();
    other = std::make_unique<PLAINWDW>("Other");
    handDisabled = std::make_unique<PLAINWDW>("Disabled by hand");
    handDisabled->Disable();
    am::PumpPending();
  }
  void TearDown() override {
    handDisabled.reset();
    other.reset();
    UiTest::TearDown();
  }
  STATE Now() const {
    return STATE{ModalLoopActive, ModalDepth, plat::ModalWindow(), plat::IsWindowEnabled(other->hwnd),
                 plat::IsWindowEnabled(handDisabled->hwnd)};
  }
  std::unique_ptr<PLAINWDW> other, handDisabled;
};

// Each change holds while the loop runs and only then; afterwards the
// flag, the depth, the keyboard's window and the enabling counts are what
// they were, and a window disabled before stays disabled.
TEST_F(ModalLoop, EachChangeHoldsInsideTheLoopAndIsPutBackAfter) {
  const plat::Hwnd keyboard = other->hwnd;
  struct ROW {
    const char* name;
    unsigned changes;
    bool withWindow;
    STATE inScope;  // after the scope is made, before the run
    STATE inLoop;
  };
  const plat::Hwnd none = 0;
  // Before every row: flag 0, depth 0, the keyboard with `other`.
  const ROW rows[] = {
      {"plain", MODALSCOPE::kNone, false, {0, 0, keyboard, true, false}, {1, 1, none, true, false}},
      {"others disabled",
       MODALSCOPE::kDisableOthers,
       false,
       {0, 0, keyboard, false, false},
       {1, 1, none, false, false}},
      {"counted from the start, flag left",
       MODALSCOPE::kCountFromStart | MODALSCOPE::kLeaveFlag,
       false,
       {0, 1, keyboard, true, false},
       {0, 1, none, true, false}},
      {"keyboard left",
       MODALSCOPE::kLeaveKeyboard | MODALSCOPE::kFlagDoesNotEnd,
       false,
       {0, 0, keyboard, true, false},
       {1, 1, keyboard, true, false}},
      {"a window's loop",
       MODALSCOPE::kNone,
       true,
       {0, 0, keyboard, true, false},
       {1, 1, handDisabled->hwnd, true, false}},
  };
  for (const ROW& row : rows) {
    SCOPED_TRACE(row.name);
    ModalLoopActive = 0;
    plat::SetModalWindow(keyboard);
    const STATE before = Now();
    plat::Hwnd window = handDisabled->hwnd;
    STATE seenInScope{}, seenInLoop{};
    int passes = 0;
    {
      MODALSCOPE scope(row.changes, row.withWindow ? &window : nullptr);
      seenInScope = Now();
      RunWindowModal(scope, [&] {
        seenInLoop = Now();
        return MODALPASS{++passes > 1, 0};
      });
    }
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(seenInScope, row.inScope);
    EXPECT_EQ(seenInLoop, row.inLoop);
    EXPECT_EQ(Now(), before);
  }
  plat::SetModalWindow(0);
}

// What ends a loop: its flag (unless the scope says it does not), its
// window gone, done, or a quit posted, which also runs the quit step.
TEST_F(ModalLoop, TheLoopEndsOnItsFlagItsWindowDoneOrAQuit) {
  struct ROW {
    const char* name;
    unsigned changes;
    int endBy;   // 0 the flag cleared, 1 the window gone, 2 a quit posted
    int passes;  // passes taken before it ended; 3 means only done ended it
    bool quitStepRan;
  };
  const ROW rows[] = {
      {"flag", MODALSCOPE::kNone, 0, 1, false},
      {"flag that does not end", MODALSCOPE::kFlagDoesNotEnd, 0, 3, false},
      {"flag left alone", MODALSCOPE::kLeaveFlag, 0, 3, false},
      {"window", MODALSCOPE::kNone, 1, 1, false},
      {"quit", MODALSCOPE::kFlagDoesNotEnd, 2, 1, true},
  };
  for (const ROW& row : rows) {
    SCOPED_TRACE(row.name);
    plat::ResetQuit();
    QuitRequested = 0;
    plat::Hwnd window = other->hwnd;
    int passes = 0;
    bool quitStep = false;
    MODALSCOPE scope(row.changes, &window);
    RunWindowModal(
        scope,
        [&] {
          if (++passes == 3) return MODALPASS{true};
          if (passes == 1) {
            if (row.endBy == 0) ModalLoopActive = 0;
            if (row.endBy == 1) window = 0;
            if (row.endBy == 2) {
              plat::PostQuitMessage(0);
              QuitRequested = 1;
            }
          }
          return MODALPASS{false, 0};
        },
        [&] { quitStep = true; });
    EXPECT_EQ(passes, row.passes);
    EXPECT_EQ(quitStep, row.quitStepRan);
    EXPECT_EQ(ModalDepth, 0);
  }
  plat::ResetQuit();
  QuitRequested = 0;
}

// A loop run inside another (a pick list under a box) ends on its own
// flag; the outer loop's flag is raised again afterwards and it runs on.
TEST_F(ModalLoop, AnInnerLoopsEndLeavesTheOuterLoopRunning) {
  int outerPasses = 0, innerPasses = 0;
  MODALSCOPE outer;
  RunWindowModal(outer, [&] {
    if (++outerPasses == 1) {
      MODALSCOPE inner(MODALSCOPE::kDisableOthers);
      RunWindowModal(inner, [&] {
        EXPECT_EQ(ModalDepth, 2);
        if (++innerPasses == 2) ModalLoopActive = 0;  // the inner window's end
        return MODALPASS{false, 0};
      });
      EXPECT_EQ(ModalLoopActive, 1);
      EXPECT_EQ(ModalDepth, 1);
    }
    return MODALPASS{outerPasses == 3, 0};
  });
  EXPECT_EQ(innerPasses, 2);
  EXPECT_EQ(outerPasses, 3);
  EXPECT_EQ(ModalLoopActive, 0);
  EXPECT_TRUE(plat::IsWindowEnabled(other->hwnd));
}

// A scope held by a window gives the windows back when told, once.
TEST_F(ModalLoop, AnEarlyReleasePutsBackOnce) {
  {
    MODALSCOPE scope(MODALSCOPE::kDisableOthers | MODALSCOPE::kCountFromStart);
    scope.DisableOthers();  // a second disable does nothing
    EXPECT_FALSE(plat::IsWindowEnabled(other->hwnd));
    scope.Release();
    EXPECT_TRUE(plat::IsWindowEnabled(other->hwnd));
    EXPECT_EQ(ModalDepth, 0);
    other->Disable();
  }
  // The scope's own end changed nothing more.
  EXPECT_FALSE(plat::IsWindowEnabled(other->hwnd));
  other->Enable();
  EXPECT_TRUE(plat::IsWindowEnabled(other->hwnd));
}

}  // namespace
