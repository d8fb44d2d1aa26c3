// The worksheet engine's services in the running program: its messages go
// to the program's message boxes, its progress to the main window's status
// strip, its long operations through the wait state, and its error lists to
// the page preview.
#pragma once

// Puts the program's services in place of the engine's recording defaults;
// RemoveWorksheetServices puts the defaults back at exit.
void InstallWorksheetServices();
void RemoveWorksheetServices();
