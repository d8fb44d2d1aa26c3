// Printing to PDF files and CUPS queues through the platform's print output.
#include "print/printer_device.h"

#include <cairo-pdf.h>

#include "platform/dc.h"
#include "print/print_services.h"

namespace {

// Draws pages on the platform's print output and measures text on a second context of the same
// resolution, whose PDF bytes are dropped here. StartPage points the base device at the page
// context and EndPage points it back at the measuring one. For several copies each page is
// recorded, painted out as part of the first set and kept, and EndDoc replays the recordings for
// the later sets. Pages can start and end only between a successful StartDoc and EndDoc or
// AbortDoc.
cairo_status_t Discard(void*, const unsigned char*, unsigned int) { return CAIRO_STATUS_SUCCESS; }

plat::DeviceCaps CapsOf(const plat::PrinterGeometry& g, int colours) {
  plat::DeviceCaps caps;
  caps.horzRes = g.printableWidth;
  caps.vertRes = g.printableHeight;
  caps.logPixelsX = plat::kPrinterDpi;
  caps.logPixelsY = plat::kPrinterDpi;
  caps.numColors = colours;
  caps.physicalWidth = g.sheetWidth;
  caps.physicalHeight = g.sheetHeight;
  caps.physicalOffsetX = g.offsetX;
  caps.physicalOffsetY = g.offsetY;
  return caps;
}

}  // namespace

PRINTERDEVICE::PRINTERDEVICE(const plat::PrintSettings& s)
    : DCDEVICE(nullptr, 0, 0, plat::kPrinterDpi, plat::PrinterColours(s)), settings(s) {
  geometry = plat::GeometryOf(settings);
  horzRes = geometry.printableWidth;
  vertRes = geometry.printableHeight;
  // A PDF surface that goes nowhere, in device units like the pages.
  double pt = 72.0 / plat::kPrinterDpi;
  measureSurface = cairo_pdf_surface_create_for_stream(Discard, nullptr, geometry.sheetWidth * pt,
                                                       geometry.sheetHeight * pt);
  // Cairo sizes a PDF in points; the scale lets callers draw in device units. At 600 dpi, for
  // example, one unit is 0.12 points.
  cairo_surface_set_device_scale(measureSurface, pt, pt);
  plat::DeviceCaps caps = CapsOf(geometry, colours);
  measureDc = std::make_unique<plat::Dc>(
      measureSurface, caps, plat::Point{geometry.offsetX, geometry.offsetY},
      plat::Rect{0, 0, geometry.sheetWidth, geometry.sheetHeight});
  dc = measureDc.get();
}

PRINTERDEVICE::~PRINTERDEVICE() {
  if (inDoc) output.Abort();
  // The page context goes before the recordings, since it may still be aimed at one of them.
  pageDc.reset();
  DropRecordings();
  measureDc.reset();
  if (measureSurface) {
    cairo_surface_finish(measureSurface);
    cairo_surface_destroy(measureSurface);
  }
}

void PRINTERDEVICE::DropRecordings() {
  if (pageRecording) cairo_surface_destroy(pageRecording);
  pageRecording = nullptr;
  for (cairo_surface_t* r : recordings) cairo_surface_destroy(r);
  recordings.clear();
}

// Puts one recording on the output as a complete page and ends that page. Returns 0 when there is
// no surface, cairo reports an error or the page cannot be ended. The recording stays with the
// caller, so it can be painted again for another set.
int PRINTERDEVICE::PaintOnOutput(cairo_surface_t* recording) {
  cairo_surface_t* target = output.Surface();
  if (!target) return 0;
  cairo_t* cr = cairo_create(target);
  cairo_set_source_surface(cr, recording, 0, 0);
  cairo_paint(cr);
  int ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
  cairo_destroy(cr);
  return ok && output.EndPage() ? 1 : 0;
}

int PRINTERDEVICE::StartDoc(const char* docName) {
  if (inDoc) output.Abort();
  DropRecordings();
  error.clear();
  pagesWritten = 0;
  // Copies come as whole sets made here, for a queue too: left to CUPS
  // they would come off the printer page by page.
  collate = settings.copies > 1;
  // Changes go into a copy: settings keeps the real number of copies, which EndDoc needs, and a
  // file name asked for here is not carried into the next document.
  plat::PrintSettings doc = settings;
  if (collate) doc.copies = 1;
  // A file printer without a named file asks for one per document.
  if (plat::IsPdfFilePrinter(doc) && doc.outputFile.empty()) {
    std::string path;
    if (!PrintServices().AskOutputFile(docName ? docName : "", path)) return -1;
    doc.outputFile = path;
  }
  if (!output.Begin(doc, docName ? docName : "")) {
    error = output.Error();
    inDoc = 0;
    return 0;
  }
  inDoc = 1;
  return 1;
}

int PRINTERDEVICE::StartPage() {
  if (!inDoc || !output.Surface()) return 0;
  plat::Rect sheet{0, 0, geometry.sheetWidth, geometry.sheetHeight};
  plat::Point origin{geometry.offsetX, geometry.offsetY};
  cairo_surface_t* target = output.Surface();
  if (collate) {
    // Drops the recording of a page that was started but not ended.
    if (pageRecording) cairo_surface_destroy(pageRecording);
    cairo_rectangle_t extents{0, 0, static_cast<double>(sheet.right), static_cast<double>(sheet.bottom)};
    pageRecording = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, &extents);
    target = pageRecording;
  }
  if (!pageDc)
    pageDc = std::make_unique<plat::Dc>(target, CapsOf(geometry, colours), origin, sheet);
  else
    pageDc->Retarget(target, origin, sheet);
  // Drawing goes to the page; measuring stays on the twin context.
  SetDc(pageDc.get());
  // The font may have been selected before the page began, when only the measuring context was
  // sure to receive it.
  pageDc->SelectFont(measureDc->CurrentFontRecord());
  return 1;
}

int PRINTERDEVICE::EndPage() {
  if (!inDoc) return 0;
  if (pageDc) pageDc->Flush();
  int ok;
  if (collate && pageRecording) {
    // The first set goes out as it is drawn.
    ok = PaintOnOutput(pageRecording);
    // The list now owns the recording, even if painting it failed, and DropRecordings releases it.
    recordings.push_back(pageRecording);
    pageRecording = nullptr;
  } else {
    ok = output.EndPage() ? 1 : 0;
  }
  if (ok) ++pagesWritten;
  SetDc(measureDc.get());
  return ok;
}

int PRINTERDEVICE::EndDoc() {
  if (!inDoc) return 0;
  // Cleared before anything can fail, so the document counts as closed on every way out.
  inDoc = 0;
  SetDc(measureDc.get());
  int ok = 1;
  // Starts at set 2 because EndPage has already painted the first: three copies of four pages
  // replay eight pages here. A failed page ends both loops.
  if (collate)
    for (int set = 2; set <= settings.copies && ok; ++set)
      for (cairo_surface_t* r : recordings)
        if (!(ok = PaintOnOutput(r))) break;
  DropRecordings();
  if (!ok) {
    output.Abort();
    error = "The copies could not be written.";
    return 0;
  }
  if (!output.End()) {
    error = output.Error();
    return 0;
  }
  return 1;
}

int PRINTERDEVICE::AbortDoc() {
  if (!inDoc) return 0;
  inDoc = 0;
  SetDc(measureDc.get());
  DropRecordings();
  output.Abort();
  return 1;
}

// Both contexts get each font, so widths measured on one match the text drawn on the other.
void PRINTERDEVICE::SelectFont(const FONTREC& font) {
  measureDc->SelectFont(font);
  if (pageDc) pageDc->SelectFont(font);
}
