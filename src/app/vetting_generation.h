// The main menu's "Generate Vetting Sheets" with the program's windows: the
// generation UI whose error report goes to the printer.
#pragma once

class PROJECT;

// Runs generation on the project with the window UI; 1 when generated.
int RunVettingGeneration(PROJECT* project);
