// Drawing: text extent equals the advance of text output, fonts and their
// fixed files, inversion, pixels, lines and rectangles, clipping, the
// anisotropic mapping, retained-surface scrolling against a full repaint,
// drawn texts and the font record's bytes.
#include <cstring>

#include "platform_fixture.h"
#include "platform/dc.h"
#include "platform/font.h"

namespace plat::coretest {
namespace {

using Drawing = CoreTest;

// Draws into memory bitmaps and test windows and compares measured sizes, single pixels, positions
// and recorded text with exact expected values. Most tests make a bitmap, get a context for it,
// choose fonts, pens or mapping, draw, and read back through the context in logical coordinates or
// through the bitmap in device pixels. The window tests use the fixture's message hook and pump,
// because painting happens while messages are handled. A context keeps its selected state, so the
// order of selecting, drawing and measuring matters throughout.
std::unique_ptr<Dc> MemoryDc(Bitmap& bmp) { return Dc::ForBitmap(bmp); }

TEST_F(Drawing, TextExtentEqualsTheAdvanceOfTextOutput) {
  Bitmap bmp(800, 100);
  auto dc = MemoryDc(bmp);
  // With this alignment TextOut starts at the current position and moves it on by the width of the
  // text; its own coordinates are not used.
  dc->SetTextAlign(kTaUpdateCp);
  dc->SetBkMode(kTransparent);
  FontRecord plain = DefaultScreenFont();
  FontRecord bold = plain;
  bold.weight = kFwBold;
  FontRecord italic = plain;
  italic.italic = 1;
  italic.height = -17;
  // Narrow and wide letters, characters above 7F and an empty text, which must move the position
  // by nothing.
  const char* texts[] = {"Hello, World", "iiiiWWWW", "\xA3 1,234.56 \x80\xE9", "", "a"};
  for (const FontRecord& f : {plain, bold, italic, DefaultGuiFont()}) {
    dc->SelectFont(f);
    // The sum starts at 5 to match the MoveTo, and widths are added without a reset, so an error
    // in one text shows in those after it too.
    int expected = 5;
    dc->MoveTo(5, 10);
    for (const char* t : texts) {
      dc->TextOut(0, 0, t);
      expected += dc->GetTextExtent(t).cx;
      EXPECT_EQ(dc->GetCurrentPosition().x, expected) << t;
    }
    // Runs drawn one after another measure as the whole.
    EXPECT_EQ(dc->GetTextExtent("Hello, WorldiiiiWWWW").cx,
              dc->GetTextExtent("Hello, World").cx + dc->GetTextExtent("iiiiWWWW").cx);
    EXPECT_EQ(dc->GetCurrentPosition().y, 10);
  }
  // Bold is wider and its own file.
  dc->SelectFont(plain);
  // The plain width and file are taken before bold is selected, as both calls answer for the
  // current font.
  int plainW = dc->GetTextExtent("Quantity").cx;
  std::string plainFile = dc->FontFile();
  dc->SelectFont(bold);
  EXPECT_GT(dc->GetTextExtent("Quantity").cx, plainW);
  EXPECT_NE(dc->FontFile(), plainFile);
  EXPECT_NE(plainFile.find("LiberationSans-Regular"), std::string::npos) << plainFile;
}

TEST_F(Drawing, FacesMapToFixedFilesAndHeightsFollowTheRecord) {
  struct Case {
    const char* face;
    int weight;
    bool italic;
    const char* file;
  } cases[] = {
      {"MS Sans Serif", kFwNormal, false, "LiberationSans-Regular"},
      {"Arial", kFwBold, false, "LiberationSans-Bold"},
      {"Times New Roman", kFwNormal, true, "LiberationSerif-Italic"},
      {"Courier New", kFwNormal, false, "LiberationMono-Regular"},
      {"", kFwNormal, false, "LiberationSans-Regular"},
      {"dejavu sans", kFwNormal, false, "DejaVuSans.ttf"},
  };
  for (const Case& c : cases) {
    // An empty face falls back to the sans file, and "dejavu sans" shows that the case of the name
    // does not matter.
    std::string f = ResolveFontFile(c.face, c.weight, c.italic);
    EXPECT_NE(f.find(c.file), std::string::npos) << c.face << " -> " << f;
  }
  // Negative: the character height; positive: the cell height.
  FontRecord r = DefaultScreenFont();
  r.height = -16;
  auto em16 = Font::Create(r);
  ASSERT_TRUE(em16);
  EXPECT_DOUBLE_EQ(em16->PixelSize(), 16.0);
  // The cell is ascent plus descent and so is larger than the 16 pixels of the character height.
  EXPECT_GT(em16->Metrics().height, 16);
  EXPECT_EQ(em16->Metrics().height, em16->Metrics().ascent + em16->Metrics().descent);
  // The measured cell height goes back in as a positive height and must lead to nearly the same
  // font. Were it taken as a character height, the pixel size would come out above 16.5.
  r.height = em16->Metrics().height;
  auto cell = Font::Create(r);
  EXPECT_NEAR(cell->Metrics().height, r.height, 1);
  EXPECT_LT(cell->PixelSize(), 16.5);
  EXPECT_GT(em16->Metrics().aveCharWidth, 0);
  // Underline adds nothing to the width.
  FontRecord u = DefaultScreenFont();
  u.underline = 1;
  EXPECT_EQ(Font::Create(u)->TextWidth("Total"), Font::Create(DefaultScreenFont())->TextWidth("Total"));
}

// The layout of every window is computed from these numbers (line height
// from height and external leading, character width from the 52 letters),
// so they are fixed here: a change of font file or rounding shows at once.
TEST_F(Drawing, MetricsOfTheProgramsFacesAreFixed) {
  // The first three fields are the request, the others the expected result. For "MS Sans Serif" at
  // -16 the cell is 17 and the leading 1, a line step of 18. The 52 letters are 491 wide, about
  // 9.4 each, while the average width is the whole number 9, so both are checked.
  struct Case {
    const char* face;
    int height, weight;
    int cell, ascent, externalLeading, aveCharWidth, letters52;
  } cases[] = {
      {"Liberation Sans", -13, 400, 15, 12, 0, 8, 397},
      {"MS Sans Serif", -11, 400, 12, 10, 0, 6, 334},
      {"MS Sans Serif", -16, 400, 17, 14, 1, 9, 491},
      {"Arial", -18, 400, 20, 16, 1, 10, 546},
      {"Arial", -58, 700, 65, 53, 2, 35, 1844},
      {"Courier New", -13, 400, 15, 11, 0, 8, 416},
      {"Times New Roman", -16, 400, 17, 14, 1, 9, 472},
  };
  for (const Case& c : cases) {
    FontRecord r;
    r.height = c.height;
    r.weight = c.weight;
    r.SetFaceName(c.face);
    auto f = Font::Create(r);
    ASSERT_TRUE(f);
    const TextMetrics& m = f->Metrics();
    EXPECT_EQ(m.height, c.cell) << c.face << c.height;
    EXPECT_EQ(m.ascent, c.ascent) << c.face << c.height;
    EXPECT_EQ(m.externalLeading, c.externalLeading) << c.face << c.height;
    EXPECT_EQ(m.aveCharWidth, c.aveCharWidth) << c.face << c.height;
    EXPECT_EQ(f->TextWidth("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"), c.letters52) << c.face << c.height;
  }
}

TEST_F(Drawing, InversionTwiceRestoresAndPixelsReadBack) {
  Bitmap bmp(64, 64);
  auto dc = MemoryDc(bmp);
  dc->FillRect({0, 0, 64, 64}, Rgb(12, 200, 77));
  dc->FillRect({10, 10, 20, 20}, Rgb(255, 0, 0));
  dc->SelectFont(DefaultScreenFont());
  dc->SetBkMode(kTransparent);
  dc->TextOut(2, 30, "Aa");  // antialiased edges too
  // Pixels are stored row by row; the comparison further down walks them in the same order with
  // one running index.
  std::vector<ColorRef> before;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) before.push_back(dc->GetPixel(x, y));
  }
  // The rectangle holds the red square and cuts through the text, so fill, glyph edges and its own
  // border are all covered.
  dc->InvertRect({5, 5, 40, 50});
  EXPECT_EQ(dc->GetPixel(15, 15), Rgb(0, 255, 255));
  EXPECT_EQ(dc->GetPixel(0, 0), Rgb(12, 200, 77));
  // Each channel becomes 255 minus itself: 12, 200, 77 turns into 243, 55, 178.
  EXPECT_EQ(dc->GetPixel(6, 6), Rgb(243, 55, 178));
  dc->InvertRect({5, 5, 40, 50});
  size_t i = 0;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) ASSERT_EQ(dc->GetPixel(x, y), before[i++]) << x << "," << y;
  }
  // The bitmap is 64 wide, so x runs from 0 to 63; reading just past either side gives the invalid
  // colour.
  EXPECT_EQ(dc->GetPixel(64, 0), kInvalidColor);
  EXPECT_EQ(dc->GetPixel(-1, 0), kInvalidColor);
}

TEST_F(Drawing, LinesLeaveOutTheEndPixelAndRectanglesUsePenAndBrush) {
  Bitmap bmp(40, 40);
  auto dc = MemoryDc(bmp);
  dc->SelectPen({kPsSolid, 1, Rgb(0, 0, 255)});
  dc->MoveTo(2, 5);
  dc->LineTo(10, 5);
  EXPECT_EQ(dc->GetPixel(2, 5), Rgb(0, 0, 255));
  EXPECT_EQ(dc->GetPixel(9, 5), Rgb(0, 0, 255));
  // The line covers x from 2 to 9. Position 10 stays white but becomes the current position, so a
  // following line would start there without drawing a pixel twice.
  EXPECT_EQ(dc->GetPixel(10, 5), Rgb(255, 255, 255));
  EXPECT_EQ(dc->GetCurrentPosition(), (Point{10, 5}));
  dc->SelectBrush({false, Rgb(0, 255, 0)});
  dc->SelectPen({kPsSolid, 1, Rgb(0, 0, 0)});
  dc->Rectangle(10, 10, 20, 20);
  EXPECT_EQ(dc->GetPixel(10, 10), Rgb(0, 0, 0));
  // Right and bottom edges are exclusive: a rectangle up to 20 has its last outline pixel at 19.
  EXPECT_EQ(dc->GetPixel(19, 19), Rgb(0, 0, 0));
  EXPECT_EQ(dc->GetPixel(15, 15), Rgb(0, 255, 0));
  EXPECT_EQ(dc->GetPixel(20, 20), Rgb(255, 255, 255));
  // A clip keeps drawing inside it and leaves the rest alone.
  dc->SetClipRect({0, 0, 5, 40});
  // The fill is asked for the full width of 40, but the clip ends at x = 5, so column 4 is the
  // last one painted.
  dc->FillRect({0, 30, 40, 40}, Rgb(9, 9, 9));
  EXPECT_EQ(dc->GetPixel(4, 35), Rgb(9, 9, 9));
  dc->SelectClipNone();
  EXPECT_EQ(dc->GetPixel(5, 35), Rgb(255, 255, 255));
  // Text outside a clip leaves its pixels alone; text across its edge still
  // draws the part inside.
  Bitmap wide(200, 40);
  auto tdc = MemoryDc(wide);
  tdc->SetClipRect({0, 0, 6, 40});
  tdc->TextOut(100, 2, "WWWW");
  // This text starts at x = 2 and runs over the clip's edge at 6, while the one before lies wholly
  // outside.
  tdc->TextOut(2, 20, "WWWW");
  tdc->SelectClipNone();
  int inside = 0, outside = 0;
  // Any pixel that is no longer white counts as drawn, so faint antialiased edges outside the clip
  // would be noticed too.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x)
      if (wide.Pixel(x, y) != Rgb(255, 255, 255)) ++(x < 6 ? inside : outside);
  EXPECT_GT(inside, 0);
  EXPECT_EQ(0, outside);
}

TEST_F(Drawing, BitmapsStretchIntoARectangle) {
  Bitmap src(2, 2);
  {
    // The context lives just inside this block and is gone before src serves as a source.
    auto sdc = Dc::ForBitmap(src);
    sdc->SetPixel(0, 0, Rgb(255, 0, 0));
    sdc->SetPixel(1, 0, Rgb(0, 255, 0));
    sdc->SetPixel(0, 1, Rgb(0, 0, 255));
    sdc->SetPixel(1, 1, Rgb(10, 10, 10));
  }
  Bitmap dst(40, 40);
  auto dc = Dc::ForBitmap(dst);
  dc->StretchBitmap(src, {10, 10, 30, 30});
  EXPECT_EQ(dst.Pixel(10, 10), Rgb(255, 0, 0));
  // Two source pixels spread over 20, so each fills a block of 10 by 10. The block's last pixel is
  // still pure red and the next column pure green: colours are not blended.
  EXPECT_EQ(dst.Pixel(19, 19), Rgb(255, 0, 0));
  EXPECT_EQ(dst.Pixel(20, 10), Rgb(0, 255, 0));
  EXPECT_EQ(dst.Pixel(10, 29), Rgb(0, 0, 255));
  EXPECT_EQ(dst.Pixel(29, 29), Rgb(10, 10, 10));
  EXPECT_EQ(dst.Pixel(30, 30), Rgb(255, 255, 255));
  EXPECT_EQ(dst.Pixel(9, 9), Rgb(255, 255, 255));
  // Part of a bitmap, and a bitmap read back from PNG bytes.
  Rect part{1, 1, 2, 2};
  // The part is the single pixel (1, 1), which then fills the whole target.
  dc->StretchBitmap(src, {0, 0, 4, 4}, &part);
  EXPECT_EQ(dst.Pixel(3, 3), Rgb(10, 10, 10));
  // Bytes that are not a PNG give a null result.
  EXPECT_EQ(Bitmap::FromPngData(reinterpret_cast<const uint8_t*>("not a png"), 9), nullptr);
}

TEST_F(Drawing, AnisotropicMappingScalesCoordinatesAndText) {
  Bitmap bmp(200, 100);
  auto dc = MemoryDc(bmp);
  dc->SetMapMode(kMmAnisotropic);
  dc->SetWindowExt(2000, 1000);
  // 2000 logical units map to 200 pixels, ten to one in both directions.
  dc->SetViewportExt(200, 100);
  dc->SetViewportOrg(10, 5);
  EXPECT_EQ(dc->LpToDp({0, 0}), (Point{10, 5}));
  // 1000 / 10 + 10 = 110 across and 500 / 10 + 5 = 55 down.
  EXPECT_EQ(dc->LpToDp({1000, 500}), (Point{110, 55}));
  EXPECT_EQ(dc->DpToLp({110, 55}), (Point{1000, 500}));
  dc->FillRect({0, 0, 100, 100}, Rgb(1, 2, 3));  // 10 x 10 device pixels at (10, 5)
  // GetPixel takes logical coordinates, so (0, 0) is device pixel (10, 5). The bitmap is read in
  // device pixels, where the fill ends at (19, 14).
  EXPECT_EQ(dc->GetPixel(0, 0), Rgb(1, 2, 3));
  EXPECT_EQ(bmp.Pixel(19, 14), Rgb(1, 2, 3));
  EXPECT_EQ(bmp.Pixel(20, 15), Rgb(255, 255, 255));
  // Fonts are logical too: a 120-unit font is 12 pixels on this device.
  FontRecord f = DefaultScreenFont();
  f.height = -120;
  dc->SelectFont(f);
  Size logical = dc->GetTextExtent("Preview");
  FontRecord small = DefaultScreenFont();
  small.height = -12;
  // The width comes back in logical units, ten times the 12-pixel font's; the tolerance of 12
  // units is little more than a pixel.
  EXPECT_NEAR(logical.cx, Font::Create(small)->TextWidth("Preview") * 10, 12);
  dc->SetTextAlign(kTaUpdateCp);
  dc->MoveTo(0, 0);
  dc->TextOut(0, 0, "Preview");
  EXPECT_EQ(dc->GetCurrentPosition().x, logical.cx);
  // Device capabilities stay in pixels and are not scaled by the mapping.
  EXPECT_EQ(dc->GetDeviceCaps(kHorzRes), 200);
  EXPECT_EQ(dc->GetDeviceCaps(kLogPixelsY), 96);
}

// Paints rows of text starting at row `first` of a long list.
void PaintRows(Dc& dc, int first, int height, int lineHeight) {
  dc.SetBkMode(kOpaque);
  dc.SetBkColor(Rgb(255, 255, 255));
  dc.SetTextColor(Rgb(0, 0, 0));
  dc.SelectFont(DefaultScreenFont());
  // With a height of 200 and lines of 16 this draws 13 rows, the last one cut off at half its
  // height.
  for (int y = 0, row = first; y < height; y += lineHeight, ++row) {
    // The stripe depends on the row number and not on y, so a row keeps its colour when it
    // scrolls.
    dc.FillRect({0, y, 400, y + lineHeight}, row % 2 ? Rgb(230, 240, 255) : Rgb(255, 255, 255));
    char text[64];
    std::snprintf(text, sizeof text, "Row %d  Item %d  \xA3%d.00", row, row * 7, row * 13);
    dc.SetBkMode(kTransparent);
    dc.TextOut(3, y + 1, text);
  }
}

TEST_F(Drawing, ScrollingTheRetainedSurfaceEqualsAFullRepaint) {
  const int kLine = 16;
  Hwnd a = Make("A", 0x00040000 | kWsVisible, {0, 0, 408, 208});
  Hwnd b = Make("B", 0x00040000 | kWsVisible, {500, 0, 908, 208});
  int top = 0;
  // Paint messages alone are taken over; false lets the others go their usual way. Window a paints
  // from the current value of top, while b starts at row 3 from the beginning and serves as the
  // reference.
  hook = [&](Hwnd h, uint32_t m, Wparam, Lparam, Lresult*) {
    if (m != kWmPaint) return false;
    PaintStruct ps;
    Dc* dc = BeginPaint(h, &ps);
    PaintRows(*dc, h == a ? top : 3, GetClientRect(h).Height(), kLine);
    EndPaint(h, &ps);
    return true;
  };
  Pump();
  // Three rows down, by line and by page, only the uncovered strip painted.
  for (int step : {1, 1, 1}) {
    // top has to change before the queue is pumped, or the uncovered strip would be painted with
    // the old rows.
    top += step;
    log.clear();
    ScrollWindow(a, 0, -step * kLine, nullptr, nullptr);
    Rect update;
    // The update rectangle is read before pumping, because the paint clears it. With a client
    // height of 200 the strip runs from 184 to 200: the rest of the half row that was at the
    // bottom, and the upper half of the next.
    ASSERT_TRUE(GetUpdateRect(a, &update));
    EXPECT_EQ(update, (Rect{0, 200 - step * kLine, 400, 200}));
    Pump();
  }
  auto ia = automation::WindowImage(a);
  auto ib = automation::WindowImage(b);
  ASSERT_EQ(ia->Width(), ib->Width());
  for (int y = 0; y < ia->Height(); ++y) {
    for (int x = 0; x < ia->Width(); ++x) ASSERT_EQ(ia->Pixel(x, y), ib->Pixel(x, y)) << x << "," << y;
  }
  // The drawn texts moved with the pixels.
  EXPECT_TRUE(automation::HasText(a, "Row 3  Item 21"));
  EXPECT_FALSE(automation::HasText(a, "Row 2  Item 14"));
  auto texts = automation::DrawnTexts(a);
  for (const DrawnText& t : texts) {
    // Matches texts that begin with "Row 3"; the space keeps longer numbers out.
    if (t.text.rfind("Row 3 ", 0) == 0) {
      // Row 3 was first drawn at 3 * 16 + 1 = 49, and three scrolls of 16 bring its record to 1.
      EXPECT_EQ(t.y, 1);
    }
  }
}

TEST_F(Drawing, OwnContextStateSurvivesBetweenCallsAndPaints) {
  Hwnd w = Make("W", 0x00040000 | kWsVisible, {0, 0, 300, 200});
  Dc* dc = GetDc(w);
  dc->SetTextAlign(kTaUpdateCp);
  dc->SetBkMode(kTransparent);
  dc->SetTextColor(Rgb(1, 2, 3));
  dc->MoveTo(7, 9);
  Pump();  // a paint in between
  Dc* again = GetDc(w);
  // A window hands out the same context again, so what was set before the paint is still there.
  EXPECT_EQ(again, dc);
  EXPECT_EQ(again->GetTextAlign(), kTaUpdateCp);
  EXPECT_EQ(again->GetBkMode(), kTransparent);
  EXPECT_EQ(again->GetTextColor(), Rgb(1, 2, 3));
  EXPECT_EQ(again->GetCurrentPosition(), (Point{7, 9}));
  // Drawing outside painting shows on the desktop.
  again->FillRect({0, 0, 10, 10}, Rgb(200, 0, 0));
  // The desktop image is in screen coordinates, so the client corner has to be converted first.
  Point o = ClientToScreen(w, {0, 0});
  auto desk = automation::DesktopImage();
  EXPECT_EQ(desk->Pixel(o.x + 5, o.y + 5), Rgb(200, 0, 0));
  EXPECT_EQ(desk->Pixel(1000, 700), Rgb(0, 128, 128));  // the empty desktop
}

TEST_F(Drawing, FontRecordBytesRoundTrip) {
  FontRecord r;
  r.height = -13;
  r.width = 0;
  // Four different bytes make the order visible: the lowest comes first, 04 03 02 01.
  r.escapement = 0x01020304;
  r.orientation = -2;
  r.weight = 700;
  r.italic = 1;
  r.underline = 1;
  r.strikeOut = 0;
  r.charSet = 0;
  r.outPrecision = 3;
  r.clipPrecision = 2;
  r.quality = 1;
  r.pitchAndFamily = 0x22;
  r.SetFaceName("Arial");
  r.faceName[10] = 'x';  // bytes after the terminator are kept as they are
  auto b = EncodeFontRecord(r);
  // The numbers before the face name take 28 bytes: five of four bytes, then eight single ones.
  // -13 is stored as F3 FF FF FF and 700, which is 2BC in hex, as BC 02 0 0.
  const uint8_t expected[28] = {0xF3, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF,
                                0xFF, 0xFF, 0xBC, 0x02, 0, 0, 1, 1, 0, 0, 3, 2, 1, 0x22};
  EXPECT_EQ(std::memcmp(b.data(), expected, sizeof expected), 0);
  // "Arial" takes 5 bytes and the zeros another 5, so the x at index 10 is the eleventh byte
  // compared.
  EXPECT_EQ(std::memcmp(b.data() + 28, "Arial\0\0\0\0\0x", 11), 0);
  FontRecord back = DecodeFontRecord(b.data());
  // Comparing the encoded bytes also covers the x behind the terminator, which FaceName does not
  // return.
  EXPECT_EQ(EncodeFontRecord(back), b);
  EXPECT_EQ(back.FaceName(), "Arial");
  EXPECT_EQ(back.height, -13);
  // A face name filling all 32 bytes is read without running past them.
  uint8_t full[kFontRecordSize];
  std::memset(full, 'Q', sizeof full);
  EXPECT_EQ(DecodeFontRecord(full).FaceName(), std::string(32, 'Q'));
  r.SetFaceName(std::string(40, 'z'));
  // A name that is too long is cut to 31 characters, which leaves the last of the 32 bytes for the
  // terminator.
  EXPECT_EQ(r.FaceName().size(), 31u);
}

}  // namespace
}  // namespace plat::coretest
