// The comma-separated copy of a printed report in the project's
// "CSVPrintFiles" folder. The file is made at its first line of a printed
// page, so a run that prints nothing (a preview, or no page in the range)
// leaves an earlier file as it was. It is written under a temporary name
// and takes its own when the run ends; an abandoned run discards it. Quotes
// inside a text are doubled and style bytes left out, so spreadsheet
// readers take the fields as printed.
#pragma once

#include <cstdio>
#include <string>

class CSVPRINTFILE {
 public:
  explicit CSVPRINTFILE(std::string path);
  ~CSVPRINTFILE();  // Close(1)
  CSVPRINTFILE(const CSVPRINTFILE&) = delete;
  CSVPRINTFILE& operator=(const CSVPRINTFILE&) = delete;

  // "text" followed by the separator (",", or nothing).
  void Field(const char* text, const char* after);
  void EndLine();
  // While held, lines are kept back until the first line of a printed page
  // opens the file (the column headings of a layout); a file that was never
  // opened drops them.
  void Hold(int on) { holding = on; }
  // Ends the file: keep gives it its name (replacing an earlier file), else
  // what was written is removed. Nothing more is written afterwards. 1 when
  // the file now stands under its name.
  int Close(int keep);
  int IsOpen() const { return file != nullptr; }
  int Failed() const { return failed; }

 private:
  int Ensure();
  void Put(const char* bytes, size_t n);

  std::string path;
  std::string tempPath;
  std::FILE* file = nullptr;
  int failed = 0;
  int holding = 0;
  std::string pending;
};

// The longest CSV print file name the project's settings hold.
constexpr size_t kCsvNameSize = 79;

// The path of the CSV print file for a project folder and the name from its
// settings: ".csv" added unless the name contains ".csv". Empty when the name
// is not a plain file name (it would reach outside "CSVPrintFiles") or is
// longer than kCsvNameSize.
std::string CsvPrintPath(const std::string& projectFolder, const std::string& name);
