// Preview fitting, zoom, panning and page steps.
#include <gtest/gtest.h>

#include "printui/preview_view.h"

TEST(PreviewView, FitToScreen) {
  struct Case {
    int W, H, screenW, screenH;
    PREVIEWFIT fit;
  } cases[] = {
      // Portrait A4 at 300 dpi on 1280 x 1024: the height less 30 is filled.
      {2330, 3358, 1280, 1024, {(1275 - 2330 * 994 / 3358) / 2, 20, 2330 * 994 / 3358, 994}},
      // Landscape on a wide screen fills the width.
      {3358, 2330, 1920, 1400, {0, (1370 - 2330 * 1915 / 3358) / 2 + 20, 1915, 2330 * 1915 / 3358}},
      // Landscape too high for the width: the height limits it.
      {3000, 2900, 1920, 800, {(1915 - 3000 * 770 / 2900) / 2, 20, 3000 * 770 / 2900, 770}},
      // Sizes whose products overflow 16 bits still fit correctly.
      {9590, 13990, 1280, 1024, {(1275 - 681) / 2, 20, 681, 994}},
  };
  for (const Case& c : cases) {
    PREVIEWFIT f = FitPreview(c.W, c.H, c.screenW, c.screenH);
    EXPECT_EQ(f.width, c.fit.width) << c.W;
    EXPECT_EQ(f.height, c.fit.height) << c.W;
    EXPECT_EQ(f.x, c.fit.x) << c.W;
    EXPECT_EQ(f.y, c.fit.y) << c.W;
  }
}

TEST(PreviewView, ZoomThereAndBackPanAndPages) {
  PREVIEWVIEW v;
  v.Reset(PREVIEWRECT{0, 0, 680, 994});
  for (int i = 0; i < 3; ++i) v.Zoom(1, 1280);
  EXPECT_EQ(v.view.right, 1174);
  PREVIEWFIT f{};
  for (int i = 0; i < 3; ++i) f = v.Zoom(0, 1280);
  EXPECT_NEAR(v.view.right, 680, 2);
  EXPECT_NEAR(v.view.bottom, 994, 2);
  EXPECT_EQ(f.y, 20);
  EXPECT_EQ(f.height, v.view.bottom);
  EXPECT_EQ(f.x, (1280 - v.view.right) / 2);

  v.Scroll(v.hStep, 0);
  v.Scroll(0, -v.vStep);
  EXPECT_EQ(v.view.left, 30);
  EXPECT_EQ(v.view.top, -30);

  EXPECT_EQ(PREVIEWVIEW::StepPage(1, -1, 1), 1);
  EXPECT_EQ(PREVIEWVIEW::StepPage(1, 1, 1), 1);
  EXPECT_EQ(PREVIEWVIEW::StepPage(3, 1, 3), 3);
  EXPECT_EQ(PREVIEWVIEW::StepPage(2, -1, 3), 1);
}

// The tool bar stands at the top of the screen; the preview window moves
// below it (smaller, same shape and centre, when it would pass the screen's
// bottom) and the bar stands on it at its left edge, inside the screen.
TEST(PreviewView, ToolbarAboveThePreviewNeverOverIt) {
  struct Case {
    PREVIEWFIT fit;
    int barWidth, barHeight, screenW, screenH;
    PREVIEWFIT below, bar;
  } cases[] = {
      // Portrait on 1024 x 768: 20 down, 738 high; a bar of 36 takes 6 off.
      {{281, 20, 507, 738}, 588, 36, 1024, 768, {283, 36, 502, 732}, {283, 0, 588, 36}},
      // Landscape with room above it: left where it is.
      {{0, 150, 1915, 1332}, 588, 36, 1920, 1500, {0, 150, 1915, 1332}, {0, 114, 588, 36}},
      // A bar wider than the room right of the window stays on the screen.
      {{600, 20, 400, 700}, 588, 36, 1024, 768, {600, 36, 400, 700}, {436, 0, 588, 36}},
      // A window that fits below the bar as it is keeps its size.
      {{100, 20, 400, 600}, 300, 30, 1024, 768, {100, 30, 400, 600}, {100, 0, 300, 30}},
  };
  for (const Case& c : cases) {
    const PREVIEWFIT b = BelowToolbar(c.fit, c.barHeight, c.screenH);
    EXPECT_EQ(b.x, c.below.x) << c.fit.x;
    EXPECT_EQ(b.y, c.below.y) << c.fit.x;
    EXPECT_EQ(b.width, c.below.width) << c.fit.x;
    EXPECT_EQ(b.height, c.below.height) << c.fit.x;
    EXPECT_LE(b.y + b.height, c.screenH) << c.fit.x;
    const PREVIEWFIT t = ToolbarAbove(b, c.barWidth, c.barHeight, c.screenW);
    EXPECT_EQ(t.x, c.bar.x) << c.fit.x;
    EXPECT_EQ(t.y, c.bar.y) << c.fit.x;
    EXPECT_LE(t.y + t.height, b.y) << c.fit.x;
  }
}
