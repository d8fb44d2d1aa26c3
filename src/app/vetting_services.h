// The application's side of the vetting layer's seam (VETTINGHOST): the
// error report in the page preview, the system, help and modules commands,
// the file choosers of the clip-file commands. Installed at start-up. And
// the project host's answer from the vetting layer: the subcontractor names
// of a vetting sheet's printed headings.
#pragma once

#include <string>

class PROJECT;
class WS;

void InstallVettingServices();
void RemoveVettingServices();

// Firm subby's name on the subcontract list row of the sheet's package
// ("" when none): the project host's SubcontractorName.
std::string VettingSubcontractorName(PROJECT& project, WS& sheet, int subby);
