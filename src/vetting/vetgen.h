// VETGEN: generation of a project's vetting sheets from its estimate. It
// walks every bill item of every section, sends each item (or, through its
// rate or cost workup, each priced workup line) to the package its code
// names, checks that every section was distributed in full, and writes the
// coding errors to the error report. A clean estimate's collection files are
// consolidated and imported into one vetting sheet per package, fresh
// (Overwrite) or over the existing sheets keeping their subcontractor
// columns (Update). The project is then locked and opened again.
//
// The run needs no window: what it asks of the user (the action, the
// options, the error print, the lock toggle) goes through VETGENUI, and its
// messages, status lines, wait state and STOP through the engine's services
// (worksheet/ws_services.h). Tests and the benchmark install a recording UI.
//
// Where the members are defined:
//   vetgen.cpp              the run and its phases, the code list, the
//                           collection files, the error report and the
//                           sheets' import
//   vetgen_collect.cpp      collecting each section's bill items (COLLECT)
//   vetgen_consolidate.cpp  consolidating the packages' lines (CONSOLIDATE)
//   vetgen_fill.cpp         filling one package's sheet from its lines (FILL)
//   vetgen_inputs.cpp       the files read, checked before any write
//   vetgen_workup.cpp       distribution through workup sheets (WORKUP)
//                           and composites, item headers, the workup chain
//                           in the error report
//   vetgen_ui.cpp           the recording default and the window UI
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vetting/collection.h"
#include "vetting/vet_options.h"

class BQITEM;
class PROJECT;
class RCF;
class RWUS;
class WS;
class VETGEN;
namespace vetting {
class SHEETFINISHER;
}

// What generation asks of the user and of the project's windows.
class VETGENUI {
 public:
  virtual ~VETGENUI() = default;
  // The three-way box "Vetting Sheets already exist,Choose an Action":
  // 1 Overwrite, 2 Update, 3 (or 0) Abort.
  virtual int ChooseAction(const char* title, const char* choices) = 0;
  // The options dialog on the given options: 1 Proceed (options changed as
  // the user set them), 0 Cancel (options untouched).
  virtual int AskOptions(vetting::VETGENOPTIONS& options) = 0;
  // An information box whose lines are separated at separator.
  virtual void InformSep(const char* text, char separator) = 0;
  // The status strip's number box: the row of the item being read.
  virtual void ShowItemRow(int /*row*/) {}
  // Prints the error report with the title "Vetting Coding Errors" on a job
  // of 80 characters per line; 1 when printed.
  virtual int PrintErrors(PROJECT& project, const char* reportPath) = 0;
  // Ends the edits of the project's open worksheets (estimate sections,
  // vetting sheets, the subcontract list) so their files are free.
  virtual void CloseSheets(PROJECT& project);
  // Locks the project, closes it without its backup and opens it again as
  // the current project. The project object is gone afterwards.
  virtual void ToggleLock(PROJECT& project);
};

// Records what it is asked and answers from its fields.
class RECORDINGVETGENUI : public VETGENUI {
 public:
  int Action = 2;                // the answer of ChooseAction
  int Proceed = 1;               // the answer of AskOptions
  vetting::VETGENOPTIONS Chosen;  // what AskOptions sets when proceeding
  bool SetChosen = false;         // else the options stay as shown
  std::vector<std::string> Calls;  // "action:<title>", "options", "inform:<text>", "print", "close", "toggle"
  vetting::VETGENOPTIONS Shown;    // the options the dialog was opened with
  std::vector<int> ItemRows;
  std::string PrintedReport;  // the report's text when printed
  int ChooseAction(const char* title, const char* choices) override;
  int AskOptions(vetting::VETGENOPTIONS& options) override;
  void InformSep(const char* text, char separator) override;
  void ShowItemRow(int row) override { ItemRows.push_back(row); }
  int PrintErrors(PROJECT& project, const char* reportPath) override;
  void CloseSheets(PROJECT& project) override;
  void ToggleLock(PROJECT& project) override;
  // Whether a call starting with this text was made.
  bool Called(const std::string& start) const;
};

// The UI in force; never null (a RECORDINGVETGENUI until one is set).
VETGENUI& VetGenUi();
void SetVetGenUi(VETGENUI* ui);  // null restores the default

// The bill item, or the workup line, whose lines are being written.
struct VETITEM {
  int Active = 0;
  std::string Description, BQREF, SCDE, Unit;
  double Quantity = 0;
  // Header written, by position (from 1) in the generator's code list.
  std::vector<char> HeaderWritten;
  // The header's quantity text, made with the first header written.
  std::string QuantityText;
  VETGEN* Generator = nullptr;
  BQITEM* Item = nullptr;  // the bill item it came from, or none

  // Writes the header of this item for the package at position p of the
  // code list when it is active and not yet written there.
  void WriteItemHeader(int p);
};

class VETGEN {
 public:
  static constexpr int kMaxWorkupDepth = 20;  // nested workup sheets followed
  static constexpr int kChainShown = 10;      // sheets the error report lists

  explicit VETGEN(PROJECT* project);
  ~VETGEN();
  VETGEN(const VETGEN&) = delete;
  VETGEN& operator=(const VETGEN&) = delete;

  // The whole run: 1 when every sheet was generated; 0 when it ended early
  // (in use, aborted, cancelled, coding errors, stopped). The project object
  // is gone after a successful run (it was locked and opened again).
  int Generate();

  // One line "section,line,message" LF in the error report; counts it.
  void ReportError(const std::string& section, int line, const std::string& message);
  void SetBillItem(VETITEM& item, std::string_view description, std::string_view ref, std::string_view scde,
                   std::string_view unit, double quantity, const VETITEM* earlier);
  // The header lines of the current items for the package, once each.
  void WriteItemHeaderFor(const std::string& code);
  // The same for the package at position p (from 1) of the code list.
  void WriteItemHeaderAt(int p);
  // Distributes the lines of the workup sheet that link (the cell text,
  // backquote included) of sheet leads to, with quantity multiplier m, bill
  // reference ref and line kind kind.
  void DistributeWorkup(WS& sheet, const std::string& link, double m, const std::string& ref,
                        const std::string& kind);
  // The chain of workup sheets open now, outermost first, as "<- " lines.
  void ReportWorkupChain();

  // Appends a line to the package's collection (held in memory until the
  // collection ends or the package's lines pass 1 MB, then appended to its
  // file).
  void AppendLine(const std::string& code, const std::string& line);
  // AppendLine with the line written in place by put(text).
  template <typename PUT>
  void AppendLineWith(const std::string& code, PUT put) {
    std::string& pending = Pending[code];
    put(pending);
    EndLine(code, pending);
  }
  // AppendLineWith for the package at position p (from 1) of the code list:
  // its lines are found without looking the code up again.
  template <typename PUT>
  void AppendLineAt(int p, PUT put) {
    std::string& pending = PendingAt(p);
    put(pending);
    EndLine(CodeList[static_cast<size_t>(p) - 1], pending);
  }
  void EndLine(const std::string& code, std::string& pending);
  // Position (from 1) of a code in the code list, 0 when it is not a
  // member.
  int CodePosition(const std::string& code) const;

  // ---- fields ----
  std::string ErrorReportName = "Vetting Error Report";
  std::string CollectionPrefix;  // <Vetting folder>Collection.
  std::string OptionsPath;
  int ErrorCount = 0;
  // Bytes of a package's lines held in memory before they go to its file
  // (lowered by tests, so that lines go out as they are written).
  size_t SpillAbove = size_t{1} << 20;
  // Threads that consolidate the packages; 0: as many as pay for the
  // lines' size (tests set it, so that small runs use several too).
  unsigned ConsolidationThreads = 0;
  VETITEM Item1, Item2;
  vetting::VETGENOPTIONS Options;
  PROJECT* Project = nullptr;
  // The package codes of the subcontract list rows in row order, empty ones
  // included, and their positions.
  std::vector<std::string> CodeList;
  std::unordered_map<std::string, int> CodeIndex;
  std::unordered_set<std::string> CodeSet;  // CodeIndex's codes, for the item rules
  int Section = 0;
  std::string SectionCode;
  int UnitLine = 0;
  double Distributed = 0;
  double GrandTotal = 0;
  // What the run did, for the caller and the tests.
  int Action = 1;  // 1 Overwrite (also without sheets), 2 Update
  std::vector<std::string> NotRebuilt;  // packages a STOP left as they were
  std::vector<std::string> Built;       // packages whose sheet was written

 private:
  struct CHAINLINK {
    std::string Name;
    int Row = 0;
    std::string Key;  // the data file and chain record, for loops
  };
  // Generate's phases after the lock, in their order: each 1 to go on, 0
  // when the run ends there (having said why).
  int StartRun();                      // the last run's counts cleared; the section list read
  int AskAction(VETGENUI& ui);         // Overwrite or Update, when sheets exist
  int SetOptions(VETGENUI& ui);        // asked, or read from the last run's file
  int ReadCodeList(VETGENUI& ui);      // the windows closed, the code list read and checked
  int CollectData();                   // every section's items collected
  int ReportCollection(VETGENUI& ui);  // the total shown; coding errors printed
  int WriteSheets();                   // consolidated, and every sheet written
  void LockAndReopen(VETGENUI& ui);    // the project locked and opened again
  void ForgetEarlierRun();             // what a run before this one read and kept

  int Collect();            // 1 collected; 0 stopped
  int CollectSection(int s);  // 1 went on; 0 stopped
  class COLLECT;              // one CollectSection's phases
  void FlushCollections();
  // Collection files left by an earlier run are written over by this run's
  // first write to them (a file made again right after a deletion costs the
  // file system more); those this run leaves unwritten are deleted once
  // every line is out, so the folder ends as if all were deleted first.
  void PrepareCollections();
  void DropStaleCollections();
  void WriteCollection(const std::string& code, const std::string& lines);
  int BuildCodeList();  // 1 read (or no list); 0 the list cannot be read
  // The first file of the estimate that could not be read (or stands
  // where it cannot serve, as why says); the run then writes no sheet and
  // says so, naming it.
  void ReadFailure(const std::string& path, const char* why = "cannot be read");
  void ShowReadFailure();
  std::string UnreadFile;
  const char* UnreadWhy = "";
  // Every file the run reads, looked at before anything is written
  // (vetgen_inputs.cpp): 1 when each reads, else 0 with ReadFailure set.
  int CheckInputs();       // parameters, lists, library and sections
  int CheckOptionsFile();  // an Update's options, when the file is there
  int CheckOldSheets();    // the sheets in the way, and an Update's old ones
  int CheckDuplicates();  // 1 no duplicates
  // Each package's lines consolidated from memory where they are all
  // there, its file written once; else (and for codes sharing a file)
  // through the files, as ConsolidateFiles does.
  void ConsolidateAll();
  void ConsolidateFiles(const std::vector<std::string>& codes, const std::string& temp);
  class CONSOLIDATE;   // one ConsolidateAll's phases
  int CreateSheets();  // 1 all; 0 stopped
  void FillSheet(const std::string& code);
  class FILL;  // one FillSheet's phases
  // Waits for the sheets handed to the finisher; those it could not put in
  // place move from Built to NotRebuilt.
  void CollectFinished();
  // Syncs and renames the fresh sheets while the next ones are written.
  std::unique_ptr<vetting::SHEETFINISHER> Finisher;
  void EndRun();  // back to the shared lock
  void DeleteOldSheets();
  void WriteResourceLine(const std::string& code, const std::vector<std::string>& fields);
  // Breaks the composite at library entry `entry` of a workup line (row)
  // down into its components' lines.
  void ExplodeComposite(int row, int entry, double quantity, double m, const std::string& carried,
                        const std::string& ref, const std::string& kind);
  void ReportCodeError(const std::string& package, int row);
  class WORKUP;  // one DistributeWorkup's phases
  // The library entry of a workup line's composite that is broken down into
  // its components instead of priced as it stands; 0 for any other line.
  int CompositeEntry(const std::string& rc, const std::string& cc, const std::string& f);

  // A library resource as the breakdown of composites uses it, read once
  // per run.
  struct COMPONENT {
    std::string Code, Type, Description, Unit, Scde;
    double Rate = 0;
    std::string RateText;  // as collection lines write it
  };
  const COMPONENT& Component(int entry);
  std::map<int, COMPONENT> Components;
  // The breakdown of one unit of a composite: library entry and amount.
  // Breakdowns scale with the quantity posted, so each is worked out once.
  std::map<int, std::vector<std::pair<int, double>>> UnitBreakdowns;
  // The breakdown of library entry `entry`, worked out on first use.
  const std::vector<std::pair<int, double>>& UnitBreakdown(RCF& library, int entry);
  // code -> lines not yet appended. Entries are emptied, never erased,
  // during a run: PendingByPosition points into them.
  std::map<std::string, std::string> Pending;
  // Pending's entry of each position of the code list, made on first use.
  std::string& PendingAt(int p);
  std::vector<std::string*> PendingByPosition;
  std::set<std::string> StaleCollections;      // codes whose old file is still to be written over
  std::set<std::string> Spilled;               // codes whose lines this run began writing to their file
  std::set<std::string> Unwritten;             // codes some of whose lines their file did not take
  // Host path of a consolidated collection file -> the text it was given,
  // so that the sheets are filled without reading the files back.
  struct CONSOLIDATED {
    std::string Text;            // when the fields cannot stand for it
    vetting::FIELDTEXTS Fields;  // the lines' fields, as reading them gives
    bool UseFields = false;
    // Keeps the fields when they stand for the text, else the text.
    static CONSOLIDATED Of(std::string text, vetting::FIELDTEXTS fields) {
      CONSOLIDATED held;
      held.UseFields = fields.ReadAsWritten();
      if (held.UseFields) held.Fields = std::move(fields);
      else held.Text = std::move(text);
      return held;
    }
  };
  std::map<std::string, CONSOLIDATED> Consolidated;
  std::vector<CHAINLINK> Chain;
  // The workup sheet of a section (or of a workup above) set up once and
  // attached to each chain followed from it; cleared with each section.
  RWUS& WorkupSheetUnder(WS& parent, const std::string& link);
  std::map<WS*, std::unique_ptr<RWUS>> WorkupSheets;
  // The top workup sheet of the section before, detached: the next
  // section's first chain attaches it instead of setting up another from
  // the same parameters.
  std::unique_ptr<RWUS> SpareWorkupSheet;
  std::string ChainName;  // name of the line whose link is followed next
  std::unordered_set<std::string> RefsSeen;
  RCF* Library = nullptr;
  int Waiting = 0;
};

// The main menu's "Generate Vetting Sheets": a generator for the project,
// run once. 1 when the sheets were generated.
int GenerateVettingSheets(PROJECT* project);

// Messages of the run.
inline constexpr const char* kGenerationComplete = "Generation of Vetting Sheets Complete";
