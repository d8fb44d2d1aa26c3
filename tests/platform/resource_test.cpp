// Built-in resources: every menu and dialog template loads, names compare
// without regard to case, the message boxes' templates hold their exact
// geometry, and the template and menu readers refuse malformed text.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/dialog_template.h"
#include "platform/menu.h"
#include "platform/resource.h"

namespace plat {
namespace {

// Checks the built-in resources through the same calls a program would use: list the names, load
// each by name, then inspect the parsed result. Split turns the comma-joined listing into the
// names that drive the catalogue-wide tests, so a newly listed menu or dialog is covered without
// editing them. The message box tests work from fixed tables instead, and the reader test passes
// text straight to ParseDialogTemplate. Templates and error strings are local to a test or loop
// pass; the added menu is the exception, and is removed again by name.
std::vector<std::string> Split(const std::string& s) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos <= s.size() && !s.empty()) {
    std::size_t c = s.find(',', pos);
    // On the last name c is npos, so the length is huge and substr cuts it at the end of the
    // string. "a,b" gives "a" at 0 and "b" at 2, while "a," gives "a" and then an empty name.
    out.push_back(s.substr(pos, c - pos));
    if (c == std::string::npos) break;
    pos = c + 1;
  }
  return out;
}

TEST(ToolkitResources, EveryBuiltInMenuAndTemplateParses) {
  auto menus = Split(ListResourceNames(ResourceType::Menu));
  // This comparison is exact, so the listing must keep the spelling shown here even though lookup
  // ignores case. Further menus may be listed without failing.
  for (const char* want : {"MainMenu", "WorksheetMenu", "VSMenu", "ParmsMenu", "PopupMenu", "DialogMenu"})
    EXPECT_NE(std::find(menus.begin(), menus.end(), want), menus.end()) << want;
  for (const std::string& m : menus) {
    std::string err;
    EXPECT_TRUE(LoadMenuResource(m, &err)) << m << ": " << err;
  }
  auto dialogs = Split(ListResourceNames(ResourceType::Dialog));
  // A floor rather than an exact count: templates can be added freely, yet an empty listing cannot
  // let the loop below pass without checking anything.
  EXPECT_GE(dialogs.size(), 5u);
  for (const std::string& d : dialogs) {
    DialogTemplate t;
    std::string err;
    EXPECT_TRUE(LoadDialogTemplate(d, t, err)) << d << ": " << err;
    // The name in the template's own header has to agree with the name it is listed under, apart
    // from case.
    EXPECT_TRUE(SameResourceName(t.name, d)) << "file " << d << " names " << t.name;
  }
}

// Every template is laid out tidily: ids unique, every control inside the
// dialog, and mnemonics unique among the controls that can be reached.
TEST(ToolkitResources, EveryTemplateHasUniqueIdsAndControlsInsideIt) {
  for (const std::string& d : Split(ListResourceNames(ResourceType::Dialog))) {
    DialogTemplate t;
    std::string err;
    ASSERT_TRUE(LoadDialogTemplate(d, t, err)) << err;
    // Both lists start afresh for every dialog, so two dialogs may share an id or a mnemonic.
    std::vector<int> ids;
    std::vector<char> letters;
    for (const ControlTemplate& c : t.controls) {
      // Counted before the id is stored, otherwise a control would clash with itself.
      EXPECT_EQ(std::count(ids.begin(), ids.end(), c.id), 0) << d << " repeats id " << c.id;
      ids.push_back(c.id);
      // Icons may be written with size 0, which would hide an overrun, so their drawn size is put
      // in. InformationModal's icon at 102, 4 then reaches 123 and 24, inside 225 by 83.
      int cx = c.kind == ControlKind::Icon && c.cx == 0 ? 21 : c.cx;  // an icon is 32 pixels
      int cy = c.kind == ControlKind::Icon && c.cy == 0 ? 20 : c.cy;
      EXPECT_TRUE(c.x >= 0 && c.y >= 0 && c.x + cx <= t.cx && c.y + cy <= t.cy)
          << d << " control " << c.id << " lies outside the dialog";
      std::size_t amp = c.text.find('&');
      // An ampersand at the very end marks no letter and is passed over. Hidden controls are left
      // out, so one may reuse a visible control's letter.
      if (amp != std::string::npos && amp + 1 < c.text.size() && !(c.flags & kCtlHidden)) {
        // tolower is undefined for negative values, hence the cast for bytes above 127. Lowering
        // makes "&Yes" and "&yes" count as the same mnemonic.
        char m = static_cast<char>(std::tolower(static_cast<unsigned char>(c.text[amp + 1])));
        EXPECT_EQ(std::count(letters.begin(), letters.end(), m), 0) << d << " repeats the mnemonic " << m;
        letters.push_back(m);
      }
    }
  }
}

TEST(ToolkitResources, LookupIgnoresCaseAndReportsMissing) {
  EXPECT_TRUE(FindResource(ResourceType::Menu, "mainmenu"));
  EXPECT_TRUE(FindResource(ResourceType::Dialog, "CONFIRMMODAL"));
  EXPECT_FALSE(FindResource(ResourceType::Menu, "PISMenu"));
  EXPECT_FALSE(FindResource(ResourceType::Dialog, "MainMenu"));  // types are apart
  DialogTemplate t;
  std::string err;
  EXPECT_FALSE(LoadDialogTemplate("NoSuchModal", t, err));
  // The message must name the missing resource, not merely say that loading failed.
  EXPECT_NE(err.find("NoSuchModal"), std::string::npos);
}

TEST(ToolkitResources, AddedResourceHidesBuiltInUntilRemoved) {
  // Added in capitals and removed in lower case, so hiding and removal are both shown to ignore
  // case.
  AddResource(ResourceType::Menu, "MAINMENU", "menu \"MainMenu\"\npopup \"&X\"\n item 101 \"Y\"\nend\n");
  auto m = LoadMenuResource("MainMenu");
  ASSERT_TRUE(m);
  // Only top-level entries count: the pop-up is one, and the item inside it adds nothing.
  EXPECT_EQ(m->Count(), 1);
  // Takes away the added text alone; the built-in menu with its six entries must show through
  // again.
  RemoveResource(ResourceType::Menu, "mainmenu");
  m = LoadMenuResource("MainMenu");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Count(), 6);
}

// The message boxes' templates, control by control.
struct CtlRow {
  const char* dialog;
  // Together with the dialog name this picks the control, so the order of rows does not matter.
  int id;
  ControlKind kind;
  // For an icon this is the number of the icon resource as text, such as "102".
  const char* text;
  int x, y, cx, cy;
  bool hidden;
};

TEST(ToolkitResources, MessageBoxTemplatesAreExact) {
  struct DlgRow { const char* name; const char* caption; int x, y, cx, cy; std::size_t controls; };
  const DlgRow dlgs[] = {
      {"ErrorMessageModal", "Error Message Modal", 72, 17, 204, 81, 4},
      {"InformationModal", "Information", 109, 19, 225, 83, 4},
      {"RequestModal", "Request Modal", 104, 18, 209, 86, 6},
      {"ConfirmModal", "Confirm", 110, 18, 160, 100, 6},
      {"OptionsModal", "Choose an Option", 117, 16, 160, 107, 7},
  };
  for (const DlgRow& d : dlgs) {
    DialogTemplate t;
    std::string err;
    ASSERT_TRUE(LoadDialogTemplate(d.name, t, err)) << err;
    EXPECT_EQ(t.caption, d.caption);
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((std::array{t.x, t.y, t.cx, t.cy}), (std::array{d.x, d.y, d.cx, d.cy})) << d.name;
    // The row table below has exactly this many distinct ids per dialog, so the count and the
    // lookups together rule out an extra control.
    EXPECT_EQ(t.controls.size(), d.controls) << d.name;
    // Compared whole, so an additional style bit fails as surely as a missing one.
    EXPECT_EQ(t.style, kDlgPopup | kDlgModalFrame | kDlgCaption | kDlgSysMenu) << d.name;
    EXPECT_EQ(t.fontFace, "MS Sans Serif");
  }
  using K = ControlKind;
  const CtlRow rows[] = {
      {"ErrorMessageModal", 1, K::PushButton, "Proceed", 81, 59, 40, 14, false},
      {"ErrorMessageModal", 2, K::Static, "", 13, 12, 180, 8, false},
      {"ErrorMessageModal", 3, K::Static, "", 13, 25, 180, 8, false},
      {"ErrorMessageModal", 4, K::Static, "", 13, 36, 180, 8, false},
      {"InformationModal", 99, K::Icon, "102", 102, 4, 0, 0, false},
      {"InformationModal", 1, K::PushButton, "Proceed", 94, 67, 40, 14, false},
      {"InformationModal", 2, K::Static, "", 3, 36, 218, 8, false},
      {"InformationModal", 3, K::Static, "", 3, 49, 218, 8, false},
      {"RequestModal", 1, K::PushButton, "Proceed", 164, 70, 40, 14, false},
      {"RequestModal", 3, K::Static, "", 21, 10, 165, 8, false},
      {"RequestModal", 4, K::Static, "", 21, 23, 165, 8, false},
      {"RequestModal", 5, K::Edit, "", 10, 47, 137, 12, false},
      {"RequestModal", 6, K::PushButton, "SELECT", 152, 46, 52, 14, true},
      {"RequestModal", 2, K::PushButton, "Cancel", 10, 70, 40, 14, true},
      {"ConfirmModal", 2, K::PushButton, "No", 3, 82, 40, 14, false},
      {"ConfirmModal", 1, K::PushButton, "Yes", 117, 82, 40, 14, false},
      {"ConfirmModal", 6, K::Icon, "102", 69, 6, 0, 0, false},
      {"ConfirmModal", 3, K::Static, "", 9, 32, 140, 10, false},
      {"ConfirmModal", 4, K::Static, "", 9, 46, 140, 10, false},
      {"ConfirmModal", 5, K::Static, "", 9, 60, 140, 10, false},
      {"OptionsModal", 3, K::RadioButton, "Option 1", 35, 34, 103, 10, false},
      {"OptionsModal", 4, K::RadioButton, "Option 2", 35, 48, 103, 10, false},
      {"OptionsModal", 5, K::RadioButton, "Option 3", 35, 63, 103, 10, false},
      {"OptionsModal", 1, K::PushButton, "Proceed", 114, 90, 40, 14, false},
      {"OptionsModal", 2, K::PushButton, "Cancel", 8, 90, 40, 14, false},
      {"OptionsModal", 6, K::Static, "", 16, 5, 130, 8, false},
      {"OptionsModal", 7, K::Static, "", 16, 17, 130, 8, false},
  };
  for (const CtlRow& r : rows) {
    DialogTemplate t;
    std::string err;
    ASSERT_TRUE(LoadDialogTemplate(r.dialog, t, err));
    const ControlTemplate* c = t.Find(r.id);
    ASSERT_NE(c, nullptr) << r.dialog << " " << r.id;
    EXPECT_EQ(c->kind, r.kind) << r.dialog << " " << r.id;
    EXPECT_EQ(c->text, r.text) << r.dialog << " " << r.id;
    EXPECT_EQ((std::array{c->x, c->y, c->cx, c->cy}), (std::array{r.x, r.y, r.cx, r.cy}))
        << r.dialog << " " << r.id;
    EXPECT_EQ((c->flags & kCtlHidden) != 0, r.hidden) << r.dialog << " " << r.id;
  }
}

TEST(ToolkitResources, RadioGroupsGetOneTabStop) {
  DialogTemplate t;
  std::string err;
  ASSERT_TRUE(LoadDialogTemplate("OptionsModal", t, err));
  // Ids 3, 4 and 5 are the radio buttons; only the first is a tab stop, so Tab enters the group
  // once.
  EXPECT_TRUE(t.Find(3)->flags & kCtlTabStop);
  EXPECT_FALSE(t.Find(4)->flags & kCtlTabStop);
  EXPECT_FALSE(t.Find(5)->flags & kCtlTabStop);
  EXPECT_TRUE(t.Find(1)->flags & kCtlTabStop);
  EXPECT_FALSE(t.Find(6)->flags & kCtlTabStop);  // statics never
}

TEST(ToolkitResources, TemplateReaderRefusesMalformedText) {
  // Past the two header cases, the entries open with a valid dialog line so that the later fault
  // is what gets refused. The last three hold an unknown style, a second header and a negative
  // width.
  const char* bad[] = {
      "",                                                  // no header
      "caption \"x\"\n",                                   // header missing
      "dialog \"A\" 1 2 3\n",                              // too few numbers
      "dialog \"A\" 1 2 3 4\nedit 5 \"\" 1 2 3\n",         // control geometry short
      "dialog \"A\" 1 2 3 4\nedit 5 \"\" 1 2 3 4 shiny\n", // unknown flag
      "dialog \"A\" 1 2 3 4\nwidget 5 \"\" 1 2 3 4\n",     // unknown kind
      "dialog \"A\" 1 2 3 4\ncaption \"open\n",            // unterminated text
      "dialog \"A\" 1 2 3 4\nstyle fancy\n",
      "dialog \"A\" 1 2 3 4\ndialog \"B\" 1 2 3 4\n",
      "dialog \"A\" 1 2 3 4\nedit 5 \"\" 1 2 -3 4\n",
  };
  for (const char* text : bad) {
    // Fresh for each text, so a message left by an earlier one cannot satisfy the check on err.
    DialogTemplate t;
    std::string err;
    EXPECT_FALSE(ParseDialogTemplate(text, t, err)) << text;
    EXPECT_FALSE(err.empty()) << text;
  }
  DialogTemplate t;
  std::string err;
  // The accepted counterpart: a trailing # comment, CRLF line ends and the escapes for tab, quote
  // and a hex byte. The text becomes nine bytes, with \xA3 kept as one byte rather than turned
  // into UTF-8.
  ASSERT_TRUE(ParseDialogTemplate("dialog \"A\" 1 2 3 4 # c\r\nstatic 7 \"a\\tb \\\"q\\\" \\xA3\" 0 0 5 5\r\n", t, err))
      << err;
  EXPECT_EQ(t.controls[0].text, "a\tb \"q\" \xA3");
}

TEST(ToolkitResources, BitmapsAndIconAreDrawnPngs) {
  for (int id : {128, 144, 151, 152, 153, 172, 173, 175}) {
    auto b = FindResource(ResourceType::Bitmap, id);
    ASSERT_TRUE(b) << id;
    // Must stop the test on failure, since memcmp next reads four bytes. A PNG signature alone is
    // eight bytes long, so a file needs more than that.
    ASSERT_GT(b->size(), 8u);
    EXPECT_EQ(std::memcmp(b->data(), "\x89PNG", 4), 0) << id;
  }
  EXPECT_TRUE(FindResource(ResourceType::Icon, 102));
}

// The strip texture sets the face colour of buttons: wherever it is sampled
// after stretching, it gives the same colour.
TEST(ToolkitResources, StripTextureIsOneFlatColour) {
  auto b = FindResource(ResourceType::Bitmap, 144);
  ASSERT_TRUE(b);
  struct Reader { std::string_view data; std::size_t pos = 0; } r{*b};
  // Cairo takes a plain function pointer, so the lambda captures nothing and reaches the reader
  // through closure.
  cairo_surface_t* s = cairo_image_surface_create_from_png_stream(
      [](void* closure, unsigned char* out, unsigned int len) -> cairo_status_t {
        auto* rd = static_cast<Reader*>(closure);
        // Refuses a read past the end and leaves pos unmoved, so truncated data surfaces as a
        // cairo error in the status check below.
        if (rd->pos + len > rd->data.size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(out, rd->data.data() + rd->pos, len);
        rd->pos += len;
        return CAIRO_STATUS_SUCCESS;
      },
      &r);
  ASSERT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  // Rows may be padded, so the step between them is the stride and not w * 4.
  int stride = cairo_image_surface_get_stride(s);
  const unsigned char* px = cairo_image_surface_get_data(s);
  uint32_t first;
  std::memcpy(&first, px, 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v;
      std::memcpy(&v, px + y * stride + x * 4, 4);
      // The mask drops the top byte, which holds alpha or is unused, and compares colour only.
      // EXPECT lets the loop go on after a mismatch, so the surface is still destroyed.
      EXPECT_EQ(v & 0xFFFFFF, first & 0xFFFFFF) << x << "," << y;
    }
  cairo_surface_destroy(s);
}

}  // namespace
}  // namespace plat
