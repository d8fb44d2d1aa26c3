// Reads printed PDF files back for tests with poppler's pdftotext and
// pdfinfo, run by exact path with an argument vector.
#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Runs a program with arguments and returns what it wrote on standard
// output; *exitCode (when given) receives its exit status (-1 when it could
// not be run).
std::string RunAndCapture(const std::string& program, const std::vector<std::string>& args,
                          int* exitCode = nullptr);

// The text of a PDF in reading order (pdftotext -layout); empty when the
// file cannot be read.
std::string PdfText(const std::string& path);
// The text of one page (from 1).
std::string PdfPageText(const std::string& path, int page);

struct PdfInfo {
  int pages = 0;
  double widthPt = 0;   // of the first page
  double heightPt = 0;
  int rotation = 0;  // degrees the first page is turned for viewing
  std::string title;
};
// False when pdfinfo cannot read the file.
bool ReadPdfInfo(const std::string& path, PdfInfo* info);

// Where a word is drawn: its box in PDF points from the page's top left
// corner (pdftotext -bbox). False when the word is not on the page.
struct WordBox {
  double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
bool FindWord(const std::string& path, int page, const std::string& word, WordBox* box);

}  // namespace testsupport
