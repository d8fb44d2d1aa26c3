// The account-code and bid exports of the estimate: '|'-separated text files
// in the project folder for an accounting system.
//
// Files (every line ends with LF alone; fields are separated by '|'):
//   secthdr.dat     section code | section name, one line per section of the
//                   print range (written in one go, markup option off)
//   boqfile.dat     one line per bill item (markup option off):
//                   section | activity | account | reference | description
//                   (line 1, then lines 2 to 5 each after a blank) | unit |
//                   quantity | rate | amount
//   bidbill.dat     the same layout with the marked-up rate and amount
//                   (markup option on)
//   subboqfile.dat  one line per rate build-up row with a bill reference:
//                   section | account | item reference | row BQREF |
//                   description (run on over rows without a unit) | unit |
//                   QTY x factor | RATE | COST x factor
//   estfile.dat     one line per priced build-up row that links no further:
//                   section | activity | account | RC | item reference |
//                   row reference | CC | DESCRIPTION | UNIT | q = QTY x
//                   factor | r = RATE | q x r to the cost decimals
// All but secthdr.dat are appended a line at a time; the export deletes its
// own files first. A '|', CR or LF inside a text field becomes a blank, so a
// field never splits a record. Numbers are written in the general form
// ("%.15g"): trailing zeros dropped, exact to the cent for any amount an
// estimate holds (1234567.89 stays 1234567.89).
#pragma once

#include <map>
#include <string>

class PROJECT;
class WS;

// What the walk carries from item to item and into the build-ups: the
// account and activity codes and the item reference keep their last
// non-empty value.
struct ACCOUNTEXPORT {
  std::string Folder;          // the project folder, ending in a separator
  int Markups = 0;             // the markup option: the bid bill instead
  int WorkupAccountColumn = 0; // the chosen title among the rate workup columns
  int CostDecimals = 2;
  std::string ItemReference, Account, Activity;
  // Lines that could not be appended, by file, reported after the run.
  std::map<std::string, int> Lost;

  // Appends one line (fields joined by '|', LF); a failure is counted.
  void Append(const char* file, const std::string& line);
};

namespace accountfile {
// A text field with '|', CR and LF replaced by blanks.
std::string Field(const std::string& text);
// A number in the files' general form.
std::string Number(double value);
}  // namespace accountfile

// The build-up of one rate workup sheet into subboqfile.dat and estfile.dat,
// following nested rate links (a sheet already being walked is left out and
// reported once). Always 1.
int ExportRateBuildUp(PROJECT& project, WS& sheet, ACCOUNTEXPORT& walk, const std::string& rowReference,
                      double factor, int section);
