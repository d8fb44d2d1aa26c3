// Drawing helpers: font heights scaled from 96 pixels per inch, styled text
// runs, the packed current position, and the small byte helpers.
#include "ui/draw.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/dc.h"
#include "ui_fixture.h"

namespace uitest {
namespace {

// Records the texts a context draws.
class Texts : public plat::DrawRecorder {
 public:
  void OnText(const plat::DrawnText& t) override { texts.push_back(t); }
  void OnCover(const plat::Rect&) override {}
  void OnScroll(const plat::Rect&, int, int) override {}
  std::vector<plat::DrawnText> texts;
};

class Draw : public UiTest {};

TEST_F(Draw, FontHeightsAreScaledToTheDevice) {
  plat::Bitmap bmp(200, 100);
  auto dc = plat::Dc::ForBitmap(bmp);
  plat::DeviceCaps caps = dc->Caps();
  caps.logPixelsY = 120;
  dc->SetCaps(caps);
  SetDrawTargetDc(dc.get());
  ForgetFontSelection();
  plat::FontRecord rec = plat::DefaultScreenFont();
  rec.height = -16;
  SelectFontRecord(rec, 1.0);
  EXPECT_EQ(dc->CurrentFontRecord().height, -20);
  // Selecting the same record again into the same context does nothing.
  dc->SelectFont(plat::DefaultScreenFont());
  SelectFontRecord(rec, 1.0);
  EXPECT_NE(dc->CurrentFontRecord().height, -20);
  ForgetFontSelection();
  SelectFontRecord(rec, 0.5);
  EXPECT_EQ(dc->CurrentFontRecord().height, -10);
  SetDrawTargetDc(nullptr);
}

TEST_F(Draw, StyledTextDrawsRunsBetweenMarkers) {
  plat::Bitmap bmp(300, 100);
  auto dc = plat::Dc::ForBitmap(bmp);
  Texts rec;
  dc->SetRecorder(&rec);
  SetDrawTargetDc(dc.get());
  ForgetFontSelection();
  plat::FontRecord font = plat::DefaultScreenFont();
  const char text[] = {'P', 3, 'Q', 1, 'R', 0};
  dc->MoveTo(10, 10);
  DrawStyledText(text, 5, font);
  ASSERT_EQ(rec.texts.size(), 3u);
  EXPECT_EQ(rec.texts[0].text, "P");
  EXPECT_EQ(rec.texts[1].text, "Q");
  EXPECT_EQ(rec.texts[2].text, "R");
  // Runs follow each other at the advancing position.
  EXPECT_EQ(rec.texts[1].x, rec.texts[0].x + rec.texts[0].width);
  EXPECT_EQ(rec.texts[2].x, rec.texts[1].x + rec.texts[1].width);
  // The bold run is wider than the same letter plain.
  plat::FontRecord bold = font;
  bold.weight += 300;
  EXPECT_EQ(rec.texts[1].width, plat::Font::Create(bold)->TextWidth("Q"));
  EXPECT_EQ(rec.texts[2].width, plat::Font::Create(font)->TextWidth("R"));

  int width = StyledTextWidth("P\003Q\001R", dc.get(), font);
  EXPECT_EQ(width, rec.texts[0].width + rec.texts[1].width + rec.texts[2].width);
  dc->SetRecorder(nullptr);
  SetDrawTargetDc(nullptr);
}

TEST_F(Draw, CurrentPositionPacksXAndY) {
  plat::Bitmap bmp(100, 100);
  auto dc = plat::Dc::ForBitmap(bmp);
  dc->MoveTo(12, 3);
  EXPECT_EQ(GetCurrentPosition(dc.get()), 12 + 3 * 65536);
  dc->MoveTo(-1, 0);
  EXPECT_EQ(GetCurrentPosition(dc.get()), 0xFFFF);
}

TEST_F(Draw, ByteHelpers) {
  char buf[8] = "abcdef";
  MoveMemoryOverlap(buf, buf + 5, buf + 1);
  EXPECT_EQ(std::string(buf, 7), std::string("aabcdef"));
  EXPECT_EQ(ToggleBit(0, 3), 8);
  EXPECT_EQ(ToggleBit(8, 3), 0);
  EXPECT_EQ(ToggleBit(5, 31), static_cast<int32_t>(0x80000005u));
}

}  // namespace
}  // namespace uitest
