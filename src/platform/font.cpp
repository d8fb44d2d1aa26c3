// Font records and fonts: the 60-byte record, face-name mapping through
// fontconfig to fixed files, and FreeType/cairo fonts with whole-pixel
// advances per Windows-1252 byte.
#include "platform/cp1252.h"
#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/font_impl.h"

namespace plat {

// Turns a stored font description into a measured font that cairo can draw. Font::Create drives
// the work: it looks up its cache by encoded record and scale, gets a file from ResolveFontFile
// and a face from LoadFace, then fills a FontImpl with metrics, glyph indices, advances and the
// scaled font. Equality and that cache both rest on EncodeFontRecord, so the 60 bytes alone decide
// whether two records are the same. Loaded faces stay in gFaces and are shared by fonts of every
// size, so measuring works in font units and scales afterwards.
void FontRecord::SetFaceName(std::string_view name) {
  // Clears the whole field first, since equality and the cache key compare all 32 bytes. Without
  // it, "Arial" written over "Courier New" would read back as "Arialer New".
  std::memset(faceName, 0, sizeof faceName);
  size_t n = std::min(name.size(), kFaceNameSize - 1);
  std::memcpy(faceName, name.data(), n);
}

std::string FontRecord::FaceName() const {
  // Bounded by the array as well as by the zero, because a decoded record may carry 32 non-zero
  // bytes.
  size_t n = 0;
  while (n < kFaceNameSize && faceName[n] != 0) ++n;
  return std::string(faceName, n);
}

// Bytes after the name's terminator count too, so two records that show the same name can still
// differ.
bool FontRecord::operator==(const FontRecord& o) const {
  return EncodeFontRecord(*this) == EncodeFontRecord(o);
}

namespace {

void Put32(uint8_t* p, int32_t v) {
  // Going through unsigned keeps the shifts well defined for negative heights: -13 is stored as F3
  // FF FF FF.
  uint32_t u = static_cast<uint32_t>(v);
  p[0] = u & 0xFF;
  p[1] = (u >> 8) & 0xFF;
  p[2] = (u >> 16) & 0xFF;
  p[3] = (u >> 24) & 0xFF;
}

int32_t Get32(const uint8_t* p) {
  // The top byte is widened before its shift, as a value of 0x80 or more would otherwise run into
  // the sign bit of int.
  uint32_t u = p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
  return static_cast<int32_t>(u);
}

}  // namespace

// Five integers fill bytes 0 to 19, eight flag bytes 20 to 27, and the name 28 to 59.
// DecodeFontRecord uses the same offsets, so change both together.
std::array<uint8_t, kFontRecordSize> EncodeFontRecord(const FontRecord& r) {
  std::array<uint8_t, kFontRecordSize> b{};
  Put32(&b[0], r.height);
  Put32(&b[4], r.width);
  Put32(&b[8], r.escapement);
  Put32(&b[12], r.orientation);
  Put32(&b[16], r.weight);
  b[20] = r.italic;
  b[21] = r.underline;
  b[22] = r.strikeOut;
  b[23] = r.charSet;
  b[24] = r.outPrecision;
  b[25] = r.clipPrecision;
  b[26] = r.quality;
  b[27] = r.pitchAndFamily;
  std::memcpy(&b[28], r.faceName, kFaceNameSize);
  return b;
}

FontRecord DecodeFontRecord(const uint8_t* b) {
  FontRecord r;
  r.height = Get32(&b[0]);
  r.width = Get32(&b[4]);
  r.escapement = Get32(&b[8]);
  r.orientation = Get32(&b[12]);
  r.weight = Get32(&b[16]);
  r.italic = b[20];
  r.underline = b[21];
  r.strikeOut = b[22];
  r.charSet = b[23];
  r.outPrecision = b[24];
  r.clipPrecision = b[25];
  r.quality = b[26];
  r.pitchAndFamily = b[27];
  std::memcpy(r.faceName, &b[28], kFaceNameSize);
  return r;
}

FontRecord DefaultScreenFont() {
  FontRecord r;
  r.height = -13;
  r.weight = kFwNormal;
  r.SetFaceName("Liberation Sans");
  return r;
}

FontRecord DefaultGuiFont() {
  FontRecord r;
  // 8 points at 96 dpi is 8 * 96 / 72 = 10.67, rounded to 11.
  r.height = -11;
  r.weight = kFwNormal;
  r.SetFaceName("MS Sans Serif");
  return r;
}

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    // Only ASCII letters change, whatever the locale; Windows-1252 bytes from 0x80 up pass through
    // as they are.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Faces the program and its templates name, mapped to families from the
// Debian font packages the build installs.
const char* FixedFamily(const std::string& lower) {
  // Keys must be lower case, because the caller lowers the name before the exact comparison.
  static const std::pair<const char*, const char*> kMap[] = {
      {"", "Liberation Sans"},
      {"ms sans serif", "Liberation Sans"},
      {"microsoft sans serif", "Liberation Sans"},
      {"ms shell dlg", "Liberation Sans"},
      {"ms shell dlg 2", "Liberation Sans"},
      {"system", "Liberation Sans"},
      {"arial", "Liberation Sans"},
      {"helvetica", "Liberation Sans"},
      {"tahoma", "Liberation Sans"},
      {"verdana", "Liberation Sans"},
      {"segoe ui", "Liberation Sans"},
      {"small fonts", "Liberation Sans"},
      {"liberation sans", "Liberation Sans"},
      {"sans", "Liberation Sans"},
      {"sans-serif", "Liberation Sans"},
      {"times new roman", "Liberation Serif"},
      {"times", "Liberation Serif"},
      {"ms serif", "Liberation Serif"},
      {"tms rmn", "Liberation Serif"},
      {"serif", "Liberation Serif"},
      {"liberation serif", "Liberation Serif"},
      {"courier new", "Liberation Mono"},
      {"courier", "Liberation Mono"},
      {"fixedsys", "Liberation Mono"},
      {"terminal", "Liberation Mono"},
      {"lucida console", "Liberation Mono"},
      {"monospace", "Liberation Mono"},
      {"liberation mono", "Liberation Mono"},
      {"dejavu sans", "DejaVu Sans"},
      {"dejavu sans mono", "DejaVu Sans Mono"},
      {"dejavu serif", "DejaVu Serif"},
  };
  for (const auto& [name, family] : kMap) {
    if (lower == name) return family;
  }
  // Null tells ResolveFontFile to hand the name to fontconfig as given.
  return nullptr;
}

std::string Match(const std::string& family, int weight, bool italic) {
  static bool inited = FcInit();
  (void)inited;
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  // Weight is reduced to regular or bold at 600. The cache key in ResolveFontFile uses the same
  // limit and must move with it.
  FcPatternAddInteger(pat, FC_WEIGHT, weight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  // Both substitutions have to run before FcFontMatch, which expects a completed pattern and then
  // returns the nearest font, not necessarily the named family.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult res;
  FcPattern* m = FcFontMatch(nullptr, pat, &res);
  std::string file;
  if (m) {
    FcChar8* f = nullptr;
    // The string belongs to the matched pattern, so it is copied before that pattern is destroyed.
    if (FcPatternGetString(m, FC_FILE, 0, &f) == FcResultMatch && f) file = reinterpret_cast<char*>(f);
    FcPatternDestroy(m);
  }
  FcPatternDestroy(pat);
  return file;
}

struct FaceEntry {
  FT_Face ft = nullptr;
  cairo_font_face_t* cairo = nullptr;
};

std::mutex gFaceMutex;
FT_Library gFt = nullptr;
std::map<std::string, FaceEntry> gFaces;

// Returned pointers stay valid because map nodes do not move and nothing here erases them. A
// failed load is not stored, so the next call tries again.
const FaceEntry* LoadFace(const std::string& file) {
  std::lock_guard<std::mutex> lock(gFaceMutex);
  auto it = gFaces.find(file);
  if (it != gFaces.end()) return &it->second;
  if (!gFt && FT_Init_FreeType(&gFt) != 0) return nullptr;
  FaceEntry e;
  if (FT_New_Face(gFt, file.c_str(), 0, &e.ft) != 0) return nullptr;
  e.cairo = cairo_ft_font_face_create_for_ft_face(e.ft, 0);
  return &gFaces.emplace(file, e).first->second;
}

}  // namespace

std::string ResolveFontFile(std::string_view faceName, int weight, bool italic) {
  static std::map<std::tuple<std::string, bool, bool>, std::string> cache;
  std::string lower = Lower(faceName);
  // "Arial" at 400 and "ARIAL" at 500 share one entry. An empty result is stored as well, so a
  // failed lookup is not repeated.
  auto key = std::make_tuple(lower, weight >= 600, italic);
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  const char* fixed = FixedFamily(lower);
  std::string file = Match(fixed ? fixed : std::string(faceName), weight, italic);
  if (file.empty() && !fixed) file = Match("Liberation Sans", weight, italic);
  cache[key] = file;
  return file;
}

FontImpl::~FontImpl() {
  // Only the scaled font is released; the face pointer is borrowed from gFaces.
  if (scaled) cairo_scaled_font_destroy(scaled);
}

Font::Font(const FontRecord& rec, std::unique_ptr<FontImpl> impl) : rec_(rec), impl_(std::move(impl)) {}
// Defined here because deleting the impl needs the complete FontImpl, which font.h only declares.
Font::~Font() = default;

double Font::PixelSize() const { return impl_->em; }
const TextMetrics& Font::Metrics() const { return impl_->metrics; }
int Font::Advance(uint8_t byte) const { return impl_->advance[byte]; }
std::string Font::FilePath() const { return impl_->file; }

int Font::TextWidth(std::string_view text) const {
  int w = 0;
  // Without the cast, byte 0xE9 would be index -23 where char is signed.
  for (char c : text) w += impl_->advance[static_cast<uint8_t>(c)];
  return w;
}

// Returns null when no file resolves or the face cannot be loaded, and neither case enters the
// cache.
std::shared_ptr<Font> Font::Create(const FontRecord& rec, double scale) {
  // Fonts are shared: the same record at the same scale is one font.
  static std::map<std::pair<std::array<uint8_t, kFontRecordSize>, double>, std::shared_ptr<Font>> cache;
  auto key = std::make_pair(EncodeFontRecord(rec), scale);
  auto cached = cache.find(key);
  if (cached != cache.end()) return cached->second;

  auto impl = std::make_unique<FontImpl>();
  impl->file = ResolveFontFile(rec.FaceName(), rec.weight, rec.italic != 0);
  const FaceEntry* face = impl->file.empty() ? nullptr : LoadFace(impl->file);
  if (!face) return nullptr;
  FT_Face ft = face->ft;
  // Faces that are not scalable report 0 units, which would make the later division fail.
  double upem = ft->units_per_EM ? ft->units_per_EM : 2048;
  double winAsc = ft->ascender, winDesc = -ft->descender;
  double hheaAsc = ft->ascender, hheaDesc = -ft->descender, lineGap = ft->height - (ft->ascender - ft->descender);
  double avgWidth = 0;
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2))) {
    // Both values zero would leave a positive height dividing by zero, so the ascender and
    // descender defaults stand instead.
    if (os2->usWinAscent + os2->usWinDescent > 0) {
      winAsc = os2->usWinAscent;
      winDesc = os2->usWinDescent;
    }
    avgWidth = os2->xAvgCharWidth;
  }
  if (auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(ft, FT_SFNT_HHEA))) {
    hheaAsc = hhea->Ascender;
    hheaDesc = -hhea->Descender;
    lineGap = hhea->Line_Gap;
  }
  double h = std::fabs(static_cast<double>(rec.height)) * scale;
  double em;
  if (rec.height < 0) {
    em = h;
  } else if (rec.height > 0) {
    // Picks the em whose ascent plus descent fills the requested cell: height 18 with 2000 units
    // per em and a 2400-unit cell gives 15.
    em = h * upem / (winAsc + winDesc);
  } else {
    em = 12.0 * scale;
  }
  // Keeps the font matrix invertible when a small scale shrinks the height to almost nothing.
  if (em < 1) em = 1;
  impl->em = em;
  double k = em / upem;
  TextMetrics& m = impl->metrics;
  m.ascent = static_cast<int>(std::lround(winAsc * k));
  m.descent = static_cast<int>(std::lround(winDesc * k));
  // Summed after rounding so the parts always add up; 14.5 and 3.5 become 15 + 4 = 19, not 18.
  m.height = m.ascent + m.descent;
  m.internalLeading = std::max(0, m.height - static_cast<int>(std::lround(em)));
  // The part of the hhea line spacing that the Windows cell does not already cover: gap 200, cell
  // 2400 and hhea 2300 leave 100 units.
  double ext = lineGap - ((winAsc + winDesc) - (hheaAsc + hheaDesc));
  m.externalLeading = std::max(0, static_cast<int>(std::lround(ext * k)));
  m.weight = rec.weight ? rec.weight : kFwNormal;
  m.italic = rec.italic;
  m.underlined = rec.underline;
  // FreeType counts positions below the baseline as negative, while underlinePos counts downwards.
  impl->underlinePos = -ft->underline_position * k;
  impl->underlineThick = std::max(1.0, std::round(ft->underline_thickness * k));
  impl->strikePos = m.ascent / 3.0;

  int maxW = 0;
  for (int b = 0; b < 256; ++b) {
    if (b < 0x20) {
      impl->glyph[b] = 0;
      impl->advance[b] = 0;  // control bytes are neither drawn nor measured
      continue;
    }
    FT_UInt gi = FT_Get_Char_Index(ft, Cp1252ToUnicode(static_cast<uint8_t>(b)));
    FT_Fixed adv = 0;
    // Unscaled advances do not depend on any size set on the shared face. 1139 units at em 13 and
    // 2048 per em is 7.23, stored as 7. If the call fails, the advance stays 0.
    FT_Get_Advance(ft, gi, FT_LOAD_NO_SCALE, &adv);
    impl->glyph[b] = gi;
    impl->advance[b] = static_cast<int>(std::lround(adv * k));
    maxW = std::max(maxW, impl->advance[b]);
  }
  m.maxCharWidth = maxW;
  // Falls back to the width of "x" when the OS/2 table gives no average.
  m.aveCharWidth = avgWidth > 0 ? static_cast<int>(std::lround(avgWidth * k)) : impl->advance['x'];

  cairo_matrix_t fm, ctm;
  cairo_matrix_init_scale(&fm, em, em);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* opt = cairo_font_options_create();
  // Fixed options so that nothing of the user's font settings changes what
  // is drawn or measured.
  cairo_font_options_set_hint_metrics(opt, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(opt, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(opt, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_subpixel_order(opt, CAIRO_SUBPIXEL_ORDER_DEFAULT);
  impl->scaled = cairo_scaled_font_create(face->cairo, &fm, &ctm, opt);
  cairo_font_options_destroy(opt);
  impl->face = face->cairo;

  std::shared_ptr<Font> font(new Font(rec, std::move(impl)));
  // Emptying the cache only drops its own references; fonts still held by callers live on.
  if (cache.size() > 512) cache.clear();
  cache.emplace(key, font);
  return font;
}

}  // namespace plat
