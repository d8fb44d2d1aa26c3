// SUMFILE: the section summary file ("<job>.SUM"), one total per section,
// read once when the project loads into its section table.
#pragma once

#include <string>

class FMT;
class WSPROJECT;

class SUMFILE {
 public:
  static constexpr int kSections = 499;
  // Composes the file name and reads it into the list's table.
  SUMFILE(WSPROJECT* project, FMT* sections);
  // 0 when the file cannot be opened (nothing changed or reported), else 1.
  int Read();
  std::string FileName;

 private:
  WSPROJECT* Project;
  FMT* Sections;
};
