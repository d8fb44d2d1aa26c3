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
