// The font chooser: the faces fontconfig knows, a style, a size in points,
// underline and a colour, with a sample drawn in the choice.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <set>

#include "platform/commdlg.h"
#include "platform/commdlg_modal.h"
#include "platform/cp1252.h"
#include "platform/dc.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/window.h"

namespace plat {
namespace {

// Runs the modal font chooser and gathers the faces it offers. Fill sets the controls from the
// starting record; after that the controls hold the choice, and Current builds a record from them
// whenever the sample is painted or OK is pressed. The starting record stays in font until OK
// succeeds, so whatever the controls do not cover is carried through. The colour is the exception:
// it is kept in the chooser and changed through the colour dialog.
constexpr int kIdFaces = 1136, kIdStyles = 1137, kIdSizes = 1138, kIdSizeEdit = 1154;
constexpr int kIdUnderline = 1041, kIdSample = 1092, kIdColour = 1139;
constexpr const char* kStyles[] = {"Regular", "Italic", "Bold", "Bold Italic"};
constexpr int kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72};

// Heights are stored for 96 pixels per inch: points = -height x 72 / 96.
int PointsOf(const FontRecord& f) {
  int h = f.height < 0 ? -f.height : f.height;
  // A zero height names no size, so the dialog starts from 10 points.
  if (h == 0) return 10;
  // Adding 48, half of 96, rounds to the nearest point: a height of 16 gives 1200 / 96, which is
  // 12.
  return (h * 72 + 48) / 96;
}

// Rounds the same way, by half of 72: 10 points give 996 / 72, so -13, and PointsOf turns -13 back
// into 10.
int HeightFor(int points) { return -((points * 96 + 36) / 72); }

struct FontChooser {
  FontRecord font;
  ColorRef colour = 0;
  bool haveColour = false;
  std::vector<std::string> faces;
  Hwnd h = 0;
  bool updating = false;

  std::string ListText(int list) {
    int i = static_cast<int>(SendDlgItemMessage(h, list, kLbGetCurSel, 0, 0));
    std::string t;
    if (i >= 0) SendDlgItemMessage(h, list, kLbGetText, static_cast<Wparam>(i), reinterpret_cast<Lparam>(&t));
    return t;
  }

  // The record the controls describe now; false when the size is no number.
  bool Current(FontRecord* out) {
    FontRecord f = font;
    std::string face = ListText(kIdFaces);
    if (!face.empty()) f.SetFaceName(face);
    int style = static_cast<int>(SendDlgItemMessage(h, kIdStyles, kLbGetCurSel, 0, 0));
    if (style >= 0) {
      f.weight = (style >= 2) ? kFwBold : kFwNormal;
      f.italic = (style == 1 || style == 3) ? 1 : 0;
    }
    f.underline = IsDlgButtonChecked(h, kIdUnderline) ? 1 : 0;
    std::string size = GetDlgItemText(h, kIdSizeEdit);
    const char* end = nullptr;
    long points = ParseLongC(size.c_str(), &end);
    // Parsing must stop at the string's end, so anything left after the number makes the size
    // invalid.
    bool ok = !size.empty() && end && *end == 0 && points >= 1 && points <= 999;
    // With a bad size the height stays that of the starting record. The record is still filled in,
    // which lets PaintSample draw something while the field is being edited.
    if (ok) f.height = HeightFor(static_cast<int>(points));
    *out = f;
    return ok;
  }

  void PaintSample() {
    PaintStruct ps;
    Dc* dc = BeginPaint(h, &ps);
    if (dc) {
      dc->FillRect(GetClientRect(h), kFaceColour);
      Rect r = GetDlgItemRect(h, kIdSample);
      DrawSunkenFrame(*dc, r);
      FontRecord f;
      Current(&f);
      // The clip, font and colours set below are undone by RestoreDc before EndPaint. The clip
      // keeps a large sample inside its frame.
      dc->SaveDc();
      dc->IntersectClipRect(Rect{r.left + 2, r.top + 2, r.right - 2, r.bottom - 2});
      dc->SelectFont(f);
      dc->SetBkMode(kTransparent);
      dc->SetTextColor(haveColour ? colour : Rgb(0, 0, 0));
      Size ext = dc->GetTextExtent("AaBbYyZz");
      dc->TextOut(r.left + (r.Width() - ext.cx) / 2, r.top + (r.Height() - ext.cy) / 2, "AaBbYyZz");
      dc->RestoreDc(-1);
    }
    EndPaint(h, &ps);
  }

  void Fill() {
    std::string face = font.FaceName();
    bool found = false;
    for (const std::string& f : faces) found = found || NamesEqualNoCase(f, face);
    // A face fontconfig does not list is put first, so confirming without a change keeps it. This
    // alters the chooser's own list, not the cached one.
    if (!found && !face.empty()) faces.insert(faces.begin(), face);
    int faceSel = 0;
    for (std::size_t i = 0; i < faces.size(); ++i) {
      SendDlgItemMessage(h, kIdFaces, kLbAddString, 0, reinterpret_cast<Lparam>(faces[i].c_str()));
      if (NamesEqualNoCase(faces[i], face)) faceSel = static_cast<int>(i);
    }
    SendDlgItemMessage(h, kIdFaces, kLbSetCurSel, static_cast<Wparam>(faceSel), 0);
    for (const char* s : kStyles) SendDlgItemMessage(h, kIdStyles, kLbAddString, 0, reinterpret_cast<Lparam>(s));
    // Matches the order of kStyles: bold adds 2 and italic adds 1, so bold italic is 3. Current
    // reads the index back as one of two weights, so a semi-bold record comes out of OK as
    // kFwBold.
    int style = (font.weight >= kFwSemiBold ? 2 : 0) + (font.italic ? 1 : 0);
    SendDlgItemMessage(h, kIdStyles, kLbSetCurSel, static_cast<Wparam>(style), 0);
    int points = PointsOf(font);
    for (std::size_t i = 0; i < std::size(kSizes); ++i) {
      std::string t = std::to_string(kSizes[i]);
      SendDlgItemMessage(h, kIdSizes, kLbAddString, 0, reinterpret_cast<Lparam>(t.c_str()));
      // A size not in the list, such as 13, leaves no entry selected and shows only in the edit
      // field.
      if (kSizes[i] == points) SendDlgItemMessage(h, kIdSizes, kLbSetCurSel, i, 0);
    }
    updating = true;
    SetDlgItemText(h, kIdSizeEdit, std::to_string(points));
    updating = false;
    CheckDlgButton(h, kIdUnderline, font.underline ? 1 : 0);
    if (!haveColour) ShowDlgItems(h, kIdColour, kIdColour, false);
  }

  Lresult Proc(Hwnd hwnd, uint32_t msg, Wparam w, Lparam) {
    switch (msg) {
      case kWmInitDialog:
        h = hwnd;
        CentreDialog(hwnd);
        Fill();
        SetFocus(GetDlgItem(hwnd, kIdFaces));
        return 0;
      case kWmPaint:
        PaintSample();
        return 1;
      case kWmCommand: {
        unsigned id = LoWord(w), code = HiWord(w);
        switch (id) {
          case kIdSizes:
            if (code == kLbnSelChange) {
              updating = true;
              // Current reads the size from the edit field alone, so a choice in the list has to
              // be copied there.
              SetDlgItemText(h, kIdSizeEdit, ListText(kIdSizes));
              updating = false;
            }
            break;
          case kIdColour:
            // With no array passed, custom colours added there are not kept. The chosen colour
            // shows in the sample but reaches the caller only after OK here.
            ChooseColourDialog(h, &colour, nullptr);
            break;
          case kIdOk: {
            FontRecord f;
            if (!Current(&f)) {
              CommonMessage(h, "Font", "The size must be a number of points from 1 to 999.", false);
              SetFocus(GetDlgItem(h, kIdSizeEdit));
              SendDlgItemMessage(h, kIdSizeEdit, kEmSetSel, 0, -1);
              return 1;
            }
            font = f;
            EndDialog(hwnd, 1);
            return 1;
          }
          case kIdCancel:
            EndDialog(hwnd, 0);
            return 1;
        }
        // Commands that do not return above repaint the window, so the sample follows the
        // controls.
        InvalidateRect(h, nullptr, true);
        return 1;
      }
    }
    return 0;
  }
};

}  // namespace

std::vector<std::string> FontFaces() {
  static std::vector<std::string> cached;
  // The first non-empty list is kept for the rest of the run, so fonts installed later do not
  // show; an empty result is looked up again.
  if (!cached.empty()) return cached;
  // The set sorts the faces and drops repeats, as a family can turn up once for each of its fonts.
  std::set<std::string, bool (*)(std::string_view, std::string_view)> names(NameLess);
  FcPattern* pat = FcPatternCreate();
  FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fs = FcFontList(nullptr, pat, os);
  if (fs) {
    for (int i = 0; i < fs->nfont; ++i) {
      FcChar8* family = nullptr;
      if (FcPatternGetString(fs->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family) {
        // The family string belongs to the font set, so it is converted into a copy before the set
        // is destroyed.
        std::string name = Utf8ToCp1252(reinterpret_cast<const char*>(family));
        // The length is measured after conversion, in Windows-1252 bytes; names of kFaceNameSize
        // or more are left out.
        if (!name.empty() && name.size() < kFaceNameSize) names.insert(name);
      }
    }
    FcFontSetDestroy(fs);
  }
  FcObjectSetDestroy(os);
  FcPatternDestroy(pat);
  cached.assign(names.begin(), names.end());
  return cached;
}

bool ChooseFontDialog(Hwnd owner, FontRecord* font, ColorRef* colour) {
  if (!font) return false;
  FontChooser fc;
  fc.font = *font;
  fc.haveColour = colour != nullptr;
  if (colour) fc.colour = *colour;
  fc.faces = FontFaces();
  intptr_t r = RunCommonDialog("FontDialog", owner, [&fc](Hwnd h, uint32_t m, Wparam w, Lparam l) { return fc.Proc(h, m, w, l); });
  if (r != 1) return false;
  *font = fc.font;
  if (colour) *colour = fc.colour;
  return true;
}

}  // namespace plat
