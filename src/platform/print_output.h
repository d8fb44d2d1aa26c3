// Where a printed document goes: pages are drawn into a PDF (see
// pdf_document.h) and, when the document ends, the PDF is either renamed
// into the file the user named (the PDF file printer) or sent to the CUPS
// queue and removed. A document that is abandoned, or that failed on the
// way, leaves no file behind and an earlier file of the same name intact.
#pragma once

#include <cairo.h>

#include <string>

#include "platform/pdf_document.h"
#include "platform/printer.h"

namespace plat {

class PrintOutput {
 public:
  PrintOutput() = default;
  ~PrintOutput();  // abandons an unfinished document
  PrintOutput(const PrintOutput&) = delete;
  PrintOutput& operator=(const PrintOutput&) = delete;

  // Starts a document for the settings' printer. For the PDF file printer
  // the file is the settings' output file, or, when none is named, the
  // document name with ".pdf" in the current folder. False with Error().
  bool Begin(const PrintSettings& settings, const std::string& documentName);

  // The page being drawn, in device units of the sheet: the printable area
  // starts at GeometryOf(settings).offsetX, offsetY (null when no document
  // is open).
  cairo_surface_t* Surface() const { return pdf_.Surface(); }
  bool EndPage();
  int Pages() const { return pdf_.PagesEnded(); }

  // Finishes the document and delivers it. A document without pages
  // delivers nothing and succeeds. False with Error() when the file could
  // not be written or the queue refused the job.
  bool End();
  // Abandons the document: nothing is delivered.
  void Abort();

  bool Active() const { return pdf_.IsOpen(); }
  const std::string& Error() const { return error_; }
  int JobId() const { return jobId_; }                           // CUPS job of the last End
  const std::string& OutputFile() const { return outputFile_; }  // file of the last End (host path)

 private:
  PrintSettings settings_;
  std::string title_;
  std::string target_;  // PDF file printer: final host path
  PdfDocument pdf_;
  std::string error_;
  int jobId_ = 0;
  std::string outputFile_;
};

// The host path of a program path for printing: either separator, existing
// folders found whatever their case, the Windows-1252 name turned into UTF-8.
std::string PrintFileHostPath(const std::string& programPath);

}  // namespace plat
