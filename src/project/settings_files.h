// The settings files of a project folder: their byte layouts, the records
// they load into, and the readers and writers. Every file here is text,
// written with CR LF line ends and read tolerating a bare LF; numbers are
// written and read in the C locale whatever the user's locale is.
//
// Every writer builds the whole file in memory, writes it to a temporary
// file in the same folder and renames that over the old one, so a failed
// write (full disk, no permission) keeps the old file intact; the writers
// return 0 then and the caller reports it.
//
// <job>.DEFAULTS, 30 lines in this order ("%d" a decimal integer, "%f" six
// decimals, text = the text unchanged, unquoted; the width is the size of
// the field that receives it, NUL included, a longer line is cut to it):
//    1-3  "%d"      decimals of quantities, rates, costs       2, 2, 2
//    4    text 80   title                                      ""
//    5    text 80   subtitle                                   ""
//    6    text 80   location                                   ""
//    7    text 40   bid currency                               ""
//    8    text 80   estimator                                  ""
//    9    text 50   unit of measurement                        ""
//   10    text 50   stored (scrambled) password, "" none       ""
//   11    text 10   currency symbol                            "$"
//   12    text 50   cost category codes, a comma list          "LA,MA,TM,PO,PE,SC"
//   13    text 255  cost category names, a comma list          ""
//   14    "%d"      a switch of the defaults dialog            0
//   15-21 "%f"      seven category adjustment percentages      0.000000
//   22    "%d"      composite passes of re-rating (0 read: 3)  3
//   23    "%d"      back up on close                           0
//   24    "%d"      show the DJC column                        0
//   25    text 80   a text of the defaults dialog              ""
//   26    text 50   a text of the defaults dialog              ""
//   27    text 80   the word for a section ("" read: SECTION)  "SECTION"
//   28-30 "%d"      switches (28: sub-category adjustments)    0, 0, 0
//   A file shorter than 30 lines keeps the defaults for the lines missing.
//
// <job>.Variables: one variable per line, '"' name '","' description '","'
//   value '"' CR LF; name <= 9, description <= 24, value <= 34 characters.
//   At most 400 lines are read.
// <job>.MRC: one line, '"' job code '"' CR LF, the external resource
//   library's project; read in upper case. Missing: the project itself.
// <job>.TimeStamp: empty; its modification time marks a totals update.
// <job>.CONTROL: line 1 is the release text of the module that stamped it,
//   "Version 6 Release 2.408"; the release number begins after the first
//   17 characters. The file's existence makes the folder a project.
// <job>.Subcategories: 108 lines, for category 1..6 (the order of DEFAULTS
//   line 12) and inside it sub-category 1..6: '"' code '"', '"' name '"',
//   "%f" %Adj. A quoted line reads as the text between its quotes.
// <job>.Currencies: line 1 "%d" the bid currency row (1..10, 0 none);
//   lines 2-11 code "," name "," "%f" rate, unquoted (",,0.000000" empty).
// Flag files (no job prefix) "NoCollectResources", "NoDistributions",
//   "ProjectLocked", "NoTransferQuotes": "%d" CR LF "%d" CR LF (0 and 0);
//   only their existence counts.
#pragma once

#include <string>
#include <vector>

namespace projectfiles {

constexpr int kDefaultsLines = 30;
constexpr int kCategoryCount = 7;  // seven percentages; six codes in the list
constexpr int kMaxVariables = 400;
constexpr int kVariableNameSize = 10, kVariableDescriptionSize = 25, kVariableValueSize = 35;
constexpr const char kDefaultCategoryCodes[] = "LA,MA,TM,PO,PE,SC";
constexpr const char kDefaultSectionWord[] = "SECTION";
constexpr const char kReleaseText[] = "Version 6 Release 2.408";
constexpr int kReleaseNumberOffset = 17;

// File names after the job code and the point, as this program writes them.
constexpr const char kDefaultsName[] = "DEFAULTS";
constexpr const char kVariablesName[] = "Variables";
constexpr const char kLibraryName[] = "MRC";
constexpr const char kTimeStampName[] = "TimeStamp";
constexpr const char kControlName[] = "Control";
constexpr const char kSubcategoriesName[] = "Subcategories";
constexpr const char kCurrenciesName[] = "Currencies";

struct DEFAULTS {
  int QuantityDecimals = 2, RateDecimals = 2, CostDecimals = 2;
  char Title[80] = {};
  char SubTitle[80] = {};
  char Location[80] = {};
  char BidCurrency[40] = {};
  char Estimator[80] = {};
  char Unit[50] = {};
  char Password[50] = {};
  char CurrencySymbol[10] = "$";
  char CategoryCodes[50] = "LA,MA,TM,PO,PE,SC";
  char CategoryNames[255] = {};
  int Switch14 = 0;
  double Percentages[kCategoryCount] = {};
  int CompositePasses = 3;
  int BackupOnClose = 0;
  int ShowDJC = 0;
  char Text25[80] = {};
  char Text26[50] = {};
  char SectionWord[80] = "SECTION";
  int SubCategorySwitch = 0;  // line 28
  int Switch29 = 0, Switch30 = 0;
};

struct VARIABLE {
  char Name[kVariableNameSize] = {};
  char Description[kVariableDescriptionSize] = {};
  char Value[kVariableValueSize] = {};
};

// Reads DEFAULTS over the values already in d. Returns 1 when the file
// opened, 0 when it did not (d untouched). The corrections of a read file
// (0 passes -> 3, empty section word -> "SECTION") are the caller's.
// damaged, when given, is set to whether the lines read are damaged.
int ReadDefaults(const std::string& path, DEFAULTS& d, int* damaged = nullptr);
std::string DefaultsBytes(const DEFAULTS& d);
int WriteDefaults(const std::string& path, const DEFAULTS& d);

// Reads up to kMaxVariables entries; 0 when the file does not open.
int ReadVariables(const std::string& path, std::vector<VARIABLE>& out);
std::string VariablesBytes(const std::vector<VARIABLE>& variables);
int WriteVariables(const std::string& path, const std::vector<VARIABLE>& variables);

// The quoted job code of an MRC file in upper case; 0 when it does not open.
int ReadLibraryCode(const std::string& path, std::string& code);
int WriteLibraryCode(const std::string& path, const std::string& code);

// The release number of a control file: 0 when it is empty, -1 when it cannot be read.
double ReadRelease(const std::string& path);
// 1 when a control file that reads holds no release line: empty, its first
// line blank, or no number after the first 17 characters of it.
int ControlFileDamaged(const std::string& path);
// 1 when a release line holds a number after its first 17 characters (to
// the first comma): blanks, digits with a point, blanks.
int ReleaseLineSound(const std::string& line);
// 1 when the lines of a DEFAULTS file are not as written: none, or a line
// written as a number (decimals, switches, percentages) that is not one.
int DefaultsLinesDamaged(const std::vector<std::string>& lines);
// The number after the first 17 characters of a release line.
double ReleaseNumber(const std::string& line);

// An empty file, created or emptied (TimeStamp).
int TouchFile(const std::string& path);
// A flag file: "0" CR LF "0" CR LF by default.
int WriteFlagFile(const std::string& path, int a, int b);

// Writes bytes to path through a temporary file of the same folder renamed
// over it; 1 written, 0 failed (the old file, if any, unchanged, and the
// errno of the failing step in *error when given). A link at path is
// replaced by the new file; its target is never written.
int ReplaceFile(const std::string& path, const std::string& bytes, int* error = nullptr);

// C-locale "%f" of a value (six decimals).
std::string SixDecimals(double value);

}  // namespace projectfiles
