// Re-rating a project: exchange rates brought up to date, the library's
// composite rates recalculated pass by pass, every section's estimate
// sheet and the section list recalculated, the section totals recomputed.
#pragma once

class PROJECT;

// Runs on the project (the current one from the menus). The user may stop
// it between passes and sections; the rest of the steps still run and the
// user is told that the re-rate was stopped.
void RerateProject(PROJECT& project);
// "Changes you make,will not be reflected in the Vetting Sheets".
void WarnVettingSheetsNotUpdated();
// Whether opening a project of this release offers re-rating.
int ReleaseNeedsRerate(double release);
