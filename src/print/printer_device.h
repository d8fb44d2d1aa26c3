// The printer a print dialog chose: pages drawn through cairo into a PDF at
// the platform's fixed printer resolution, delivered when the document ends
// to the file the user named or to a CUPS queue. Fonts are measured on a
// context of the same resolution whether or not a document is open, so a
// preview is laid out exactly as the print.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/print_output.h"
#include "platform/printer.h"
#include "print/dc_device.h"

class PRINTERDEVICE : public DCDEVICE {
 public:
  explicit PRINTERDEVICE(const plat::PrintSettings& settings);
  ~PRINTERDEVICE() override;

  const char* PaperName() const override { return settings.paper.c_str(); }
  int Copies() const override { return settings.copies; }
  void SetCopies(int n) override { settings.copies = n; }
  int StartDoc(const char* docName) override;
  int EndDoc() override;
  int AbortDoc() override;
  int StartPage() override;
  int EndPage() override;
  void SelectFont(const FONTREC& font) override;

  const plat::PrintSettings& Settings() const { return settings; }
  const std::string& Error() const { return error; }
  const char* LastError() const override { return error.c_str(); }
  const std::string& OutputFile() const { return output.OutputFile(); }
  int PagesWritten() const { return pagesWritten; }

 private:
  plat::PrintSettings settings;
  plat::PrinterGeometry geometry;
  cairo_surface_t* measureSurface = nullptr;
  std::unique_ptr<plat::Dc> measureDc;
  std::unique_ptr<plat::Dc> pageDc;
  plat::PrintOutput output;
  std::string error;
  int pagesWritten = 0;
  int inDoc = 0;
  // Copies are made as whole sets: each page is recorded as it is drawn and
  // the later sets are replayed when the document ends.
  int collate = 0;
  cairo_surface_t* pageRecording = nullptr;
  std::vector<cairo_surface_t*> recordings;
  int PaintOnOutput(cairo_surface_t* recording);
  void DropRecordings();
};
