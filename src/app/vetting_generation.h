// The main menu's "Generate Vetting Sheets" with the program's windows: the
// generation UI whose error report goes to the printer.
#pragma once

class PRINTPROJECT;
class PROJECT;

// Prints generation's error report ("Vetting Coding Errors") on a job of 80
// characters a line of its own; 1 when printed.
int PrintVettingErrors(PRINTPROJECT* project, const char* reportPath);

// Runs generation on the project with the window UI; 1 when generated.
int RunVettingGeneration(PROJECT* project);
