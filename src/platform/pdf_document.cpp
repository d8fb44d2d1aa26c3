// PDF pages through cairo at the printer's device resolution; see
// pdf_document.h.
#include "platform/pdf_document.h"

#include <cairo-pdf.h>
#include <unistd.h>

namespace plat {

PdfDocument::~PdfDocument() {
  if (surface_) Discard();
}

bool PdfDocument::Check(const char* what) {
  cairo_status_t st = cairo_surface_status(surface_);
  if (st == CAIRO_STATUS_SUCCESS) return true;
  // Only the first failure's text is kept, since a cairo surface stays in its error state and
  // later checks would fail again.
  if (error_.empty()) error_ = std::string("Cannot ") + what + " " + path_ + ": " + cairo_status_to_string(st);
  return false;
}

bool PdfDocument::Open(const std::string& hostPath, int sheetWidth, int sheetHeight, int dpi,
                       const std::string& title) {
  // Must run before path_ changes, because Discard unlinks whatever path_ names.
  if (surface_) Discard();
  error_.clear();
  pages_ = 0;
  path_ = hostPath;
  if (sheetWidth <= 0 || sheetHeight <= 0 || dpi <= 0) {
    error_ = "Cannot write " + path_ + ": no page size";
    return false;
  }
  // A PDF point is 1/72 inch: at 600 dpi the scale is 0.12, so 4800 units become 576 points.
  double scale = 72.0 / dpi;
  surface_ = cairo_pdf_surface_create(hostPath.c_str(), sheetWidth * scale, sheetHeight * scale);
  // Cairo reports failure through an error surface, not null, so the pointer must be reset for
  // IsOpen to be false.
  if (!Check("write")) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    return false;
  }
  cairo_surface_set_device_scale(surface_, scale, scale);
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title.c_str());
  cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "Brondel");
  return true;
}

bool PdfDocument::EndPage() {
  if (!surface_) return false;
  cairo_surface_flush(surface_);
  cairo_surface_show_page(surface_);
  ++pages_;
  return Check("write");
}

bool PdfDocument::Close() {
  if (!surface_) return false;
  // Finishing writes the remaining output and can fail, so the status is read afterwards, before
  // the surface is destroyed. A failed file is left for the caller to unlink.
  cairo_surface_finish(surface_);
  bool ok = Check("write");
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  return ok;
}

void PdfDocument::Discard() {
  if (!surface_) return;
  cairo_surface_finish(surface_);
  cairo_surface_destroy(surface_);
  surface_ = nullptr;
  unlink(path_.c_str());
}

}  // namespace plat
