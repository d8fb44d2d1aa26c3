// ERRORLOG: the error file that long checks write a line per problem into
// ("field 1,field 2,description" and LF), printed afterwards as a
// three-column list in the page preview; SYSTEM's error-file report prints
// such a file on a caller's print job.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class PRINTJOB;
class PRINTPROJECT;

class ERRORLOG {
 public:
  // Creates (empties) the file. project may be null: the report then has
  // an empty header.
  ERRORLOG(PRINTPROJECT* project, const char* fileName);
  ~ERRORLOG();
  ERRORLOG(const ERRORLOG&) = delete;
  ERRORLOG& operator=(const ERRORLOG&) = delete;

  void SetColumn(int column, const char* title, int width);
  void Add(const char* field1, const char* field2, const char* description);
  // Shows the list in the page preview (on job, or on a job of its own when
  // job is null); nothing when no line was added. 1 when shown.
  int Print(PRINTJOB* job, const char* title);
  int Count() const { return count; }
  int FileOpen() const { return out != nullptr; }

  PRINTPROJECT* project;
  std::string fileName;
  char separator = ',';
  char titles[3][80] = {};
  int widths[3] = {};
  FILE* out = nullptr;
  int count = 0;
  int writeFailed = 0;  // the file could not be made or written in full
  int printed = 0;
  std::vector<std::string> kept;
};

// Prints an error file on the caller's job with the titles "SECTN CODE,LINE
// NUMBER,ERROR DESCRIPTION" and widths "12,13,65", without shading; the
// caller ends the job. 1 when the list was laid out.
int PrintErrorFile(PRINTJOB* job, const char* fileName, const char* title);

// Lays an error file out on a started job (the shared part of both);
// extraLines follow the file's lines, and stand alone when fileName is null.
int LayoutErrorFile(PRINTJOB* job, const char* fileName, const char* title, const char* titles,
                    const char* widths, int shade, const std::vector<std::string>* extraLines = nullptr);
