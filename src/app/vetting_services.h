// The application's side of the vetting layer's seam (VETTINGHOST): the
// error report in the page preview, the system, help and modules commands,
// the file choosers of the clip-file commands. Installed at start-up.
#pragma once

void InstallVettingServices();
void RemoveVettingServices();
