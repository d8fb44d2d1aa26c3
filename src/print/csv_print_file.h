// The comma-separated copy of a printed report in the project's
// "CSVPrintFiles" folder. The file is made at its first line, so a run
// that writes nothing (a preview) leaves an earlier file as it was. Quotes
// inside a text are doubled and style bytes left out, so spreadsheet
// readers take the fields as printed.
#pragma once

#include <cstdio>
#include <string>

class CSVPRINTFILE {
 public:
  explicit CSVPRINTFILE(std::string path);
  ~CSVPRINTFILE();
  CSVPRINTFILE(const CSVPRINTFILE&) = delete;
  CSVPRINTFILE& operator=(const CSVPRINTFILE&) = delete;

  // "text" followed by the separator (",", or nothing).
  void Field(const char* text, const char* after);
  void EndLine();
  int IsOpen() const { return file != nullptr; }
  int Failed() const { return failed; }

 private:
  int Ensure();
  void Put(const char* bytes, size_t n);

  std::string path;
  std::FILE* file = nullptr;
  int failed = 0;
};

// The path of the CSV print file for a project folder and the name from its
// settings: ".csv" added unless the name contains ".csv". Empty when the name
// is not a plain file name (it would reach outside "CSVPrintFiles").
std::string CsvPrintPath(const std::string& projectFolder, const std::string& name);
