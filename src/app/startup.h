// The program's start-up and exit: the module start-up that builds the
// system object and the main window and reopens the projects of the last
// run, the exit that records and closes them, and the main function the
// executable calls.
#pragma once

extern int ScreenWidth;
extern int ScreenHeight;

void InitScreenAndPrinter();
void StartModule();
void EndModule();
class PROJECTSERVICES;

// Installs the services the window framework and the print engine take
// from the application (done by StartModule; tests may call it alone).
void InstallApplicationServices();
// The project services InstallApplicationServices puts in place: those
// given here (tests give a double that opens projects from bare job
// folders), or, with null, the project layer's.
void UseProjectServices(PROJECTSERVICES* services);

// Signal dispositions of the whole run, set first: SIGXFSZ is ignored, so
// a write past a file-size limit fails (EFBIG) instead of ending the program.
void PrepareProcessSignals();

// The whole run: the backend (BRONDEL_BACKEND=headless for a desktop in
// memory, else an SDL window), start-up, the main loop and the exit.
// BRONDEL_SMOKE_EXIT_AFTER_MS ends the run after that many milliseconds,
// first saving the desktop to BRONDEL_SMOKE_PNG and a short report of what
// was shown to BRONDEL_SMOKE_REPORT when they are set. Returns the exit
// code.
int BrondelMain(int argc, char** argv);
