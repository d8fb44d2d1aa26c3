// A PDF file of pages drawn through cairo in device units: the surface's
// device scale maps the printer's fixed resolution to PDF points, so code
// that draws on Surface() works in device units of the sheet, exactly as it
// would on an image of the page. (The printer's context puts its origin at
// the printable area's corner.)
#pragma once

#include <cairo.h>

#include <string>

namespace plat {

class PdfDocument {
 public:
  PdfDocument() = default;
  ~PdfDocument();  // an unfinished document is closed and its file removed
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // Starts the file at hostPath (UTF-8, replaced when it exists) with sheets
  // of sheetWidth x sheetHeight device units at `dpi`. The title goes into
  // the document's information. False with Error() when it cannot be made.
  bool Open(const std::string& hostPath, int sheetWidth, int sheetHeight, int dpi, const std::string& title);

  // The surface of the page being drawn (null when not open).
  cairo_surface_t* Surface() const { return surface_; }

  // Ends the page being drawn; the next drawing is on a new page.
  bool EndPage();
  int PagesEnded() const { return pages_; }

  // Writes the rest of the file and closes it. False with Error() when
  // anything failed on the way (the file is then incomplete).
  bool Close();
  // Closes without keeping the file.
  void Discard();

  bool IsOpen() const { return surface_ != nullptr; }
  const std::string& Error() const { return error_; }
  const std::string& Path() const { return path_; }

 private:
  bool Check(const char* what);

  cairo_surface_t* surface_ = nullptr;
  std::string path_;
  std::string error_;
  int pages_ = 0;
};

}  // namespace plat
