// The host window's placement: the first start fills most of the screen,
// a saved placement comes back as it was, fitted to the screens there are
// now, and the settings file reads back what was written.
#include "platform/host_placement.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace plat {
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of
// HostPlacement. The tests that compare whole placements then print readable values on failure.
void PrintTo(const HostPlacement& p, std::ostream* os) {
  *os << p.x << "," << p.y << " " << p.width << "x" << p.height << (p.maximised ? " maximised" : "");
}
}  // namespace plat

namespace {

using plat::FrameExtents;
using plat::HostPlacement;
using plat::Rect;

TEST(HostPlacement, FirstStartsAndSavedPlacesAreFittedToTheScreens) {
  // A Rect holds left, top, right and bottom edges, whereas a HostPlacement holds a corner and a
  // size. The screen {0, 30, 1280, 1054} in the table is thus 1024 high, and its first start lies
  // at y = 30 + 26 = 56.
  const Rect big{0, 0, 1920, 1080}, sxga{0, 0, 1280, 1024}, small{0, 0, 800, 600};
  const Rect right{1920, 0, 3200, 1024};  // a second display right of the first
  // A first start takes 19/20 of each side, rounded down, but at least 1024x768 and at most the
  // screen, and is then centred. For 1060x800 that gives 1007x760, raised to 1024x768, with
  // margins of 18 and 16. A saved place is moved only as far as needed: at x = 1500 with width
  // 1000 on a 1280 screen, x becomes 280. The straddling window covers 220 pixels of the first
  // display's width and 780 of the second's, so it goes to x = 1920.
  const struct {
    const char* what;
    std::optional<HostPlacement> saved;
    std::vector<Rect> screens;
    HostPlacement expected;
  } kCases[] = {
      {"first start, 19/20 of a large screen, centred", std::nullopt, {big}, {48, 27, 1824, 1026, false}},
      {"first start on 1280x1024", std::nullopt, {sxga}, {32, 26, 1216, 972, false}},
      {"first start at least 1024x768", std::nullopt, {{0, 0, 1060, 800}}, {18, 16, 1024, 768, false}},
      {"first start on 1024x768 fills it", std::nullopt, {{0, 0, 1024, 768}}, {0, 0, 1024, 768, false}},
      {"first start never larger than a small screen", std::nullopt, {small}, {0, 0, 800, 600, false}},
      {"first start on a screen not at the origin", std::nullopt, {{0, 30, 1280, 1054}}, {32, 56, 1216, 972, false}},
      {"a saved place on the screen is kept",
       HostPlacement{100, 80, 1000, 700, false},
       {big},
       {100, 80, 1000, 700, false}},
      {"maximised stays maximised over its normal place",
       HostPlacement{100, 80, 1000, 700, true},
       {big},
       {100, 80, 1000, 700, true}},
      {"off a smaller screen now: moved back wholly onto it",
       HostPlacement{1500, 900, 1000, 700, false},
       {sxga},
       {280, 324, 1000, 700, false}},
      {"above and left of the screen", HostPlacement{-400, -300, 1000, 700, false}, {sxga}, {0, 0, 1000, 700, false}},
      {"larger than the screen now: made to fit",
       HostPlacement{0, 0, 1900, 1050, true},
       {sxga},
       {0, 0, 1280, 1024, true}},
      {"smaller than the least size: made the least",
       HostPlacement{10, 10, 200, 100, false},
       {big},
       {10, 10, 840, 600, false}},
      {"on the second display: kept there",
       HostPlacement{2000, 100, 1000, 700, false},
       {big, right},
       {2000, 100, 1000, 700, false}},
      {"the second display gone: back on the first",
       HostPlacement{2000, 100, 1000, 700, false},
       {big},
       {920, 100, 1000, 700, false}},
      {"straddling two displays: onto the one it overlaps most",
       HostPlacement{1700, 100, 1000, 700, false},
       {big, right},
       {1920, 100, 1000, 700, false}},
      {"no screen known: the saved placement as it is",
       HostPlacement{5, 6, 900, 700, false},
       {},
       {5, 6, 900, 700, false}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // 840x600 is the least size, which raises the saved 200x100 window but gives way to a smaller
    // screen, as the 800x600 case shows. The fields are compared one by one so that a failure
    // names the one that differs.
    const HostPlacement got = plat::PlaceHostWindow(c.saved, c.screens, 840, 600);
    EXPECT_EQ(got.x, c.expected.x);
    EXPECT_EQ(got.y, c.expected.y);
    EXPECT_EQ(got.width, c.expected.width);
    EXPECT_EQ(got.height, c.expected.height);
    EXPECT_EQ(got.maximised, c.expected.maximised);
  }
}

// Under a window manager the client area keeps its place and the frame
// around it must fit the screen too: a title bar above the top or a foot
// below the bottom of the screen pushes the client in.
TEST(HostPlacement, TheFrameAroundTheClientLiesWhollyOnTheScreen) {
  const Rect screen{0, 0, 1400, 900}, panelled{0, 0, 1400, 870};  // the second with a panel along its foot
  // Left, top, right and bottom, so the frame adds 2 to the width and 25 to the height of the
  // client.
  const FrameExtents openbox{1, 20, 1, 5};
  // The expected places are those of the client, not of the frame. On 1400x900 the first client is
  // 1330x855 and its frame 1332x880, which leaves margins of 34 and 10; adding the left 1 and top
  // 20 gives 35,30. The window whose foot is too low ends at 100 + 855 + 5 = 960, so it moves up
  // 60 to y = 40. In the last case a right extent of 1400 would leave no width at all, so the
  // extents are ignored and the saved place stands.
  const struct {
    const char* what;
    std::optional<HostPlacement> saved;
    Rect screen;
    FrameExtents frame;
    HostPlacement expected;
  } kCases[] = {
      {"first start: the framed window centred", std::nullopt, screen, openbox, {35, 30, 1330, 855, false}},
      {"first start above a panel", std::nullopt, panelled, openbox, {35, 29, 1330, 826, false}},
      {"first start on a screen just the first size",
       std::nullopt,
       {0, 0, 1024, 768},
       openbox,
       {1, 20, 1022, 768 - 25, false}},
      {"a kept place whose frame fits stays",
       HostPlacement{100, 80, 1000, 700, false},
       screen,
       openbox,
       {100, 80, 1000, 700, false}},
      {"the title bar above the top: down by it",
       HostPlacement{0, 0, 1000, 700, false},
       screen,
       openbox,
       {1, 20, 1000, 700, false}},
      {"the frame's foot below the screen: up",
       HostPlacement{35, 100, 1330, 855, false},
       screen,
       openbox,
       {35, 40, 1330, 855, false}},
      {"as large as the screen: the frame is fitted",
       HostPlacement{0, 0, 1400, 900, true},
       screen,
       openbox,
       {1, 20, 1398, 875, true}},
      {"extents leaving no room are not believed",
       HostPlacement{10, 10, 1000, 700, false},
       screen,
       {0, 0, 1400, 0},
       {10, 10, 1000, 700, false}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(plat::PlaceHostWindow(c.saved, {c.screen}, 840, 600, c.frame), c.expected);
  }
}

// What the rule gives is kept at exit and read at the next start: it must
// come back unchanged however many starts there are.
TEST(HostPlacement, AKeptPlacementComesBackUnchangedAtEveryStart) {
  // The screens include one away from the origin and one of 800x600, narrower than the least width
  // of 840, where the fit to the screen has to win over the least size.
  const struct {
    Rect screen;
    FrameExtents frame;
  } kCases[] = {
      {{0, 0, 1400, 900}, {1, 20, 1, 5}}, {{0, 0, 1400, 900}, {}},           {{0, 30, 1280, 1024}, {4, 24, 4, 4}},
      {{0, 0, 1024, 768}, {1, 20, 1, 5}}, {{0, 0, 800, 600}, {2, 30, 2, 2}}, {{100, 0, 1920, 1080}, {0, 0, 0, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.screen.right << "x" << c.screen.bottom << " frame " << c.frame.top);
    const HostPlacement first = plat::PlaceHostWindow(std::nullopt, {c.screen}, 840, 600, c.frame);
    // These four checks widen the client by its frame and hold the outer edges to the screen.
    EXPECT_GE(first.x - c.frame.left, c.screen.left);
    EXPECT_GE(first.y - c.frame.top, c.screen.top);
    EXPECT_LE(first.x + first.width + c.frame.right, c.screen.right);
    EXPECT_LE(first.y + first.height + c.frame.bottom, c.screen.bottom);
    HostPlacement kept = first;
    // Each result is fed back in as the saved placement, so an offset of even one pixel, such as a
    // frame extent added twice, would build up and show.
    for (int start = 0; start < 3; ++start) kept = plat::PlaceHostWindow(kept, {c.screen}, 840, 600, c.frame);
    EXPECT_EQ(kept, first);
  }
}

TEST(HostPlacement, TheFileReadsBackWhatWasWrittenAndRefusesWhatItDidNotWrite) {
  testsupport::TempFolder folder("hostplacement");
  ASSERT_TRUE(folder.Made());
  const std::string path = folder.Path() + "/Brondel.window";
  EXPECT_FALSE(plat::ReadHostPlacement(path).has_value());  // no file yet: a first start
  // The negative x is deliberate: a window may hang off the left edge, and reading must return the
  // sign untouched. Fitting to the screens is left to PlaceHostWindow.
  const HostPlacement p{-20, 35, 1152, 921, true};
  ASSERT_TRUE(plat::WriteHostPlacement(path, p));
  EXPECT_EQ(plat::ReadHostPlacement(path), p);
  // A finished write must leave no .tmp file beside the settings file.
  EXPECT_FALSE(std::ifstream(path + ".tmp").good());
  // The line is x, y, width, height and a maximised flag of 0 or 1. The bad ones are empty, short
  // of fields, negative in height, out of range in the flag, not numeric, or followed by extra
  // text.
  for (const char* bad :
       {"", "1,2,3", "1,2,0,600,0", "1,2,800,-5,0", "1,2,800,600,2", "a,b,c,d,e", "1,2,800,600,0 extra"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(plat::ParseHostPlacement(bad).has_value());
  }
  // A line end after the last field, here CR LF, is accepted, unlike the other trailing text
  // above.
  EXPECT_EQ(plat::ParseHostPlacement("10,20,800,600,0\r\n"), (HostPlacement{10, 20, 800, 600, false}));
}

}  // namespace
