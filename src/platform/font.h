// Fonts: the 60-byte font record the program's files store (read and
// written byte for byte), and fonts made from it through fontconfig, FreeType and cairo.
//
// Face names are mapped to fixed files from Debian's font packages where
// the program names them (its default and dialog faces and the usual
// office faces), so metrics are the same on every machine with those
// packages; other names go through fontconfig's matching.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

constexpr int kFwDontCare = 0;
constexpr int kFwThin = 100;
constexpr int kFwLight = 300;
constexpr int kFwNormal = 400;
constexpr int kFwMedium = 500;
constexpr int kFwSemiBold = 600;
constexpr int kFwBold = 700;
constexpr int kFwHeavy = 900;

constexpr size_t kFontRecordSize = 60;
constexpr size_t kFaceNameSize = 32;

// Height: negative = character height (em) in logical units, positive =
// cell height (ascent + descent), 0 = a default size. The program stores
// heights for 96 pixels per inch and scales them itself.
struct FontRecord {
  int32_t height = 0;
  int32_t width = 0;
  int32_t escapement = 0;
  int32_t orientation = 0;
  int32_t weight = kFwNormal;
  uint8_t italic = 0;
  uint8_t underline = 0;
  uint8_t strikeOut = 0;
  uint8_t charSet = 0;
  uint8_t outPrecision = 0;
  uint8_t clipPrecision = 0;
  uint8_t quality = 0;
  uint8_t pitchAndFamily = 0;
  char faceName[kFaceNameSize] = {};  // Windows-1252, zero-terminated within 32 bytes

  void SetFaceName(std::string_view name);  // cut to 31 bytes
  std::string FaceName() const;
  bool operator==(const FontRecord& other) const;
};

// Little-endian integers, then the flag bytes, then the face name bytes as
// they are (also after a terminating 0).
std::array<uint8_t, kFontRecordSize> EncodeFontRecord(const FontRecord& rec);
FontRecord DecodeFontRecord(const uint8_t* bytes);  // reads kFontRecordSize bytes

struct TextMetrics {
  int height = 0;           // ascent + descent
  int ascent = 0;
  int descent = 0;
  int internalLeading = 0;
  int externalLeading = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  int weight = kFwNormal;
  uint8_t italic = 0;
  uint8_t underlined = 0;
};

// A font at one size in device pixels (the drawing context scales logical
// heights under a mapping mode). Advances are whole pixels per byte so that
// the width of a text is the sum of its bytes' widths, exactly what text
// output advances by.
class FontImpl;
class Font {
 public:
  // The font for the record with its height (logical units) scaled by
  // `scale` into device pixels (1.0 when no mapping applies). Fonts are
  // shared: the same record and scale give the same object. Null only when
  // no font file at all can be found.
  static std::shared_ptr<Font> Create(const FontRecord& rec, double scale = 1.0);
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  const FontRecord& Record() const { return rec_; }
  double PixelSize() const;      // em size in device pixels
  const TextMetrics& Metrics() const;
  int Advance(uint8_t byte) const;    // whole device pixels
  int TextWidth(std::string_view text) const;
  std::string FilePath() const;  // the font file in use (for reports and tests)
  FontImpl* Impl() const { return impl_.get(); }

 private:
  Font(const FontRecord& rec, std::unique_ptr<FontImpl> impl);
  FontRecord rec_;
  std::unique_ptr<FontImpl> impl_;
};

// The faces the program uses by default. The screen font of a new window
// and the dialog font ("MS Sans Serif" in the templates) both map to fixed
// files; DefaultGuiFont is what dialogs and captions use.
FontRecord DefaultScreenFont();  // Liberation Sans, -13
FontRecord DefaultGuiFont();     // the dialog face at 8 points on 96 dpi: -11
// The font file a face name maps to (with weight and italic).
std::string ResolveFontFile(std::string_view faceName, int weight, bool italic);

}  // namespace plat
