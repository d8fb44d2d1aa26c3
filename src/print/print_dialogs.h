// Installs the print engine's services of the running program: message
// boxes, status strip, preview window, and the common print, print set-up
// and save dialogs for choosing the printer and the PDF file.
#pragma once

void InstallProgramPrintServices();
