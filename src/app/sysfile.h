// The display and printer settings file "Windows.def": the printer defaults
// (margins, boxed format, shading, text indent, the two report fonts) and
// the display defaults (nine fonts, ten colour pairs, the default window
// placements of the worksheet kinds). SYSFILE reads both records from the
// file and writes them back; numbers are kept exactly as read.
#pragma once

#include <cstdint>

#include "base/colour.h"
#include "print/print_font.h"
#include "print/printer_defaults.h"
#include "ui/system_settings.h"

// Runs the printer defaults dialog on the record; 1 when the record may
// have changed (accepted, or a font chosen), 0 after a plain cancel.
int OpenPrinterDefaults(PRINTERDEFAULTS& defaults);

// Starting values of a run without a settings file (the display
// defaults' are DefaultVideoSettings).
void DefaultPrinterSettings(PRINTERDEFAULTS& p);

// The values a report may use: shading 0 to 25, margins and indent not
// negative. The file keeps what it holds; only users clamp.
int ClampedShading(int shading);
int ClampedMargin(int margin);

class SYSFILE {
 public:
  // Reads the file into the records; when there is none, runs the display
  // and the printer defaults dialogs on them (unless askWhenMissing is 0)
  // and writes the file. The records must outlive the object.
  SYSFILE(const char* fileName, PRINTERDEFAULTS* printer, VIDEODEFAULTS* video,
          int askWhenMissing = 1);
  SYSFILE(const SYSFILE&) = delete;
  SYSFILE& operator=(const SYSFILE&) = delete;
  ~SYSFILE() = default;

  // 1 when the file was opened and read, 0 when it cannot be opened (the
  // records are then left as they were).
  int Read();
  // Writes the whole file through a temporary file renamed over the old
  // one; 1 written, 0 failed (the old file stays, nothing is shown).
  int Write();

  int32_t ownNumbers[3] = {0, 0, 0};
  char fileName[256] = {};
  PRINTERDEFAULTS* printer;
  VIDEODEFAULTS* video;
};
