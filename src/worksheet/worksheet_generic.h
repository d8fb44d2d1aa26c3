// WORKSHEET: the plain worksheet for sheets with no behaviour of their own
// (the area sheet, the subcontractor details, a new structure's columns).
#pragma once

#include "worksheet/ws.h"

class WORKSHEET : public WS {
 public:
  // kindArgument 7 keeps both files in the project's Schedules folder; the
  // sheet is kind 1 whatever the argument.
  WORKSHEET(WSPROJECT* project, const char* parmsExtension, const char* dataExtension, int kindArgument);
  ~WORKSHEET() override;
  int Ok = 0;  // Init succeeded
};
