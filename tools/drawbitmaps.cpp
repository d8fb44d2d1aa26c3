// Build tool: draws the program's bitmaps and icon with cairo and writes
// them as PNG files, so that no picture comes from elsewhere.
//   drawbitmaps OUTPUT_FOLDER   (writes bitmaps/<id>.png and icons/<id>.png)
// The strip texture (144) is one flat colour: the program samples a pixel
// of it as the face colour of every button and text box, so that pixel must
// not depend on how the texture is stretched.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace {

constexpr double kFaceR = 212 / 255.0, kFaceG = 208 / 255.0, kFaceB = 200 / 255.0;

bool Write(cairo_surface_t* s, const std::string& path) {
  cairo_surface_flush(s);
  bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  if (!ok) std::fprintf(stderr, "drawbitmaps: cannot write %s\n", path.c_str());
  cairo_surface_destroy(s);
  return ok;
}

cairo_surface_t* Surface(int w, int h, cairo_format_t f = CAIRO_FORMAT_RGB24) {
  return cairo_image_surface_create(f, w, h);
}

void Fill(cairo_t* cr, double r, double g, double b, double x, double y, double w, double h) {
  cairo_set_source_rgb(cr, r, g, b);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

// 128: the program's logo, a white "B" on a blue disc, over the face colour.
cairo_surface_t* Logo() {
  cairo_surface_t* s = Surface(64, 64);
  cairo_t* cr = cairo_create(s);
  Fill(cr, kFaceR, kFaceG, kFaceB, 0, 0, 64, 64);
  cairo_arc(cr, 32, 32, 29, 0, 2 * M_PI);
  cairo_set_source_rgb(cr, 0.10, 0.25, 0.55);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 2);
  cairo_set_source_rgb(cr, 0.05, 0.12, 0.30);
  cairo_stroke(cr);
  // The letter as strokes, so no font is needed at build time.
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_move_to(cr, 23, 16);
  cairo_line_to(cr, 23, 48);
  cairo_stroke(cr);
  cairo_move_to(cr, 23, 16);
  cairo_line_to(cr, 33, 16);
  cairo_arc(cr, 33, 23.5, 7.5, -M_PI / 2, M_PI / 2);
  cairo_line_to(cr, 23, 31);
  cairo_move_to(cr, 23, 31);
  cairo_line_to(cr, 35, 31);
  cairo_arc(cr, 35, 39.5, 8.5, -M_PI / 2, M_PI / 2);
  cairo_line_to(cr, 23, 48);
  cairo_stroke(cr);
  cairo_destroy(cr);
  return s;
}

cairo_surface_t* Flat(int w, int h) {
  cairo_surface_t* s = Surface(w, h);
  cairo_t* cr = cairo_create(s);
  Fill(cr, kFaceR, kFaceG, kFaceB, 0, 0, w, h);
  cairo_destroy(cr);
  return s;
}

// 151, 152, 153: a raised box, light on the top and left, dark on the bottom
// and right; the ends are 3 pixels wide.
enum class Part { Left, Middle, Right };
cairo_surface_t* Raised(Part part) {
  const int w = part == Part::Middle ? 8 : 3, h = 16;
  cairo_surface_t* s = Flat(w, h);
  cairo_t* cr = cairo_create(s);
  Fill(cr, 1, 1, 1, 0, 0, w, 1);
  Fill(cr, 0.50, 0.50, 0.50, 0, h - 1, w, 1);
  if (part == Part::Left) {
    Fill(cr, 1, 1, 1, 0, 0, 1, h - 1);
    Fill(cr, 0.94, 0.94, 0.94, 1, 1, 1, h - 2);
  }
  if (part == Part::Right) {
    Fill(cr, 0.25, 0.25, 0.25, w - 1, 0, 1, h);
    Fill(cr, 0.50, 0.50, 0.50, w - 2, 1, 1, h - 1);
  }
  cairo_destroy(cr);
  return s;
}

// 172 STOP (a red octagon with a white bar) and 173 GO (a green disc with a
// white arrow), 20 x 20 on the face colour.
cairo_surface_t* StopGo(bool stop) {
  cairo_surface_t* s = Flat(20, 20);
  cairo_t* cr = cairo_create(s);
  if (stop) {
    for (int i = 0; i < 8; ++i) {
      double a = M_PI / 8 + i * M_PI / 4;
      double x = 10 + 9 * std::cos(a), y = 10 + 9 * std::sin(a);
      if (i == 0) cairo_move_to(cr, x, y); else cairo_line_to(cr, x, y);
    }
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.80, 0.08, 0.08);
    cairo_fill(cr);
    Fill(cr, 1, 1, 1, 5, 8.5, 10, 3);
  } else {
    cairo_arc(cr, 10, 10, 9, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 0.10, 0.60, 0.15);
    cairo_fill(cr);
    cairo_move_to(cr, 7, 5);
    cairo_line_to(cr, 15, 10);
    cairo_line_to(cr, 7, 15);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill(cr);
  }
  cairo_destroy(cr);
  return s;
}

// 175: the main window's background, a quiet vertical gradient.
cairo_surface_t* Background() {
  cairo_surface_t* s = Surface(64, 64);
  cairo_t* cr = cairo_create(s);
  cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 64);
  cairo_pattern_add_color_stop_rgb(p, 0, 0.42, 0.55, 0.70);
  cairo_pattern_add_color_stop_rgb(p, 1, 0.20, 0.30, 0.45);
  cairo_set_source(cr, p);
  cairo_paint(cr);
  cairo_pattern_destroy(p);
  cairo_destroy(cr);
  return s;
}

// 102: the program icon, the logo at half size (dialogs copy it as it is).
// A mark of its own, not a tick: boxes that carry it report failures too.
cairo_surface_t* Icon() {
  cairo_surface_t* logo = Logo();
  cairo_surface_t* s = Surface(32, 32);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, 0.5, 0.5);
  cairo_set_source_surface(cr, logo, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(logo);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: drawbitmaps OUTPUT_FOLDER\n");
    return 2;
  }
  std::string dir = argv[1];
  mkdir(dir.c_str(), 0777);
  mkdir((dir + "/bitmaps").c_str(), 0777);
  mkdir((dir + "/icons").c_str(), 0777);
  std::string b = dir + "/bitmaps/";
  bool ok = Write(Logo(), b + "128.png") && Write(Flat(32, 32), b + "144.png") &&
            Write(Raised(Part::Left), b + "151.png") && Write(Raised(Part::Middle), b + "152.png") &&
            Write(Raised(Part::Right), b + "153.png") && Write(StopGo(true), b + "172.png") &&
            Write(StopGo(false), b + "173.png") && Write(Background(), b + "175.png") &&
            Write(Icon(), dir + "/icons/102.png");
  return ok ? 0 : 1;
}
