// The print engine's services of the running program: message boxes, status
// strip, preview window, and the common print, print set-up and save dialogs
// for choosing the printer and the PDF file.
#pragma once

#include <string>

#include "printui/frame_print_services.h"

class PROGRAMPRINTSERVICES : public FRAMEPRINTSERVICES {
 public:
  PROGRAMPRINTSERVICES();
  int AskOutputFile(const char* docName, std::string& path) override;
};
