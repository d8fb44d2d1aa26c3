// PROJECT: one open project (a job), the folder of one estimate inside the
// data folder, with the settings read from its files, the worksheet objects
// of its estimate, its windows and the in-use lock on its control file.
// Up to five are open at once in OpenProjects; CurrentProject is the one
// the menus act on (both declared in ui/services.h).
//
// The worksheet engine reaches its project through the interfaces the
// class implements (WSPROJECT and the engine's optional project sides);
// the formula services of project_services.h reach it from a sheet.
//
// Members by file: project.cpp the object, slots, lock, flag files,
// windows and the schedule keys; project_settings.cpp the settings files
// and the file part of loading and closing; sections.cpp the sections and
// their totals; library.cpp the external library, its pending resources and
// the idle poll; project_tools.cpp decimals, the section data test and
// optimising a sheet; project_maintain.cpp the editing commands (defaults,
// area, code lists, resource codes), making a template and optimising the
// project; project_commands.cpp the project, backup and vetting menu
// commands; project_windows.cpp the add-resource dialog; estimate_summary.cpp
// the summary reports; detailed_report.cpp the detailed report, the workups
// and the cost-category breakdowns; distributions.cpp collecting the
// distributions; resource_analysis.cpp a resource code's evaluation;
// account_exports.cpp the account-code export and exploding composites;
// cite_export.cpp the estimate's CITE export; clip_files.cpp the clip-file
// export and import. The schedule register the object holds is
// schedule_table.cpp's.
//
// The rest of the layer, beside the object: project_open.cpp choosing,
// opening and closing a project as the user does; project_backup.cpp
// closing with a backup and the backups; project_restore.cpp restoring one
// (path_text.h their path texts); project_rerate.cpp re-rating from the
// library; transfer_journal.cpp the all-or-nothing transfer of accepted
// amounts and its recovery; open_projects.cpp the open projects as the
// frame reaches them; project_host.h what the layer asks of those above;
// vetting_commands.cpp the way to the vetting layer's commands; bqitem.cpp
// the bill-item reader; cite_xml.cpp the CITE bill writer; currencies.cpp,
// subcategories.cpp and their dialogs (currency_dialog.cpp,
// subcategory_dialog.cpp) the currency and sub-category tables;
// project_defaults_dialog.cpp and variables_dialog.cpp the defaults and
// variables dialogs; schedule_structures.cpp and schedule_select.cpp the
// schedule structures and their picker loop.
//
// Cost categories are numbered 1 to n in the order of the category code
// list (CostCategoryIndex), 0 meaning none; the engine's CATEGORYTOTALS
// keeps category k at index k (index 0 unused) and the seven percentages
// of DEFAULTS are Percentages[k - 1].
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "print/print_services.h"
#include "project/control_lock.h"
#include "project/link_walk.h"
#include "project/schedule_table.h"
#include "project/settings_files.h"
#include "worksheet/ews.h"
#include "worksheet/formula_services.h"
#include "worksheet/rcf.h"
#include "worksheet/schedule.h"
#include "worksheet/ws.h"
#include "worksheet/ws_print.h"

class ALTERNATEFMT;
class CURRENCYTABLE;
class FMT;
class QWUS;
class RESOURCETOTALS;
class RWUS;
class SUBCATEGORIES;
class SUMFILE;
class WDW;
class WORKSHEET;
struct SECTIONSLOT;

// The program-wide switch: while 0 every lock request succeeds.
extern int ProjectLockingEnabled;

class PROJECT;

// The project as the print engine sees it (report headers, preview and CSV
// choices); a member of PROJECT.
class PROJECTPRINTSIDE : public PRINTPROJECT {
 public:
  explicit PROJECTPRINTSIDE(PROJECT& project) : Owner(project) {}
  std::string JobCode() const override;
  std::string Folder() const override;
  std::string Title() const override;
  std::string SubTitle() const override;
  std::string Location() const override;
  std::string BidCurrency() const override;
  std::string Estimator() const override;
  std::string SectionName(int section) const override;
  int PreviewChoice() const override;
  int GenerateCsvFile() const override;
  std::string CsvFileName() const override;

 private:
  PROJECT& Owner;
};

class PROJECT : public WSPROJECT,
                public SCHEDULEREGISTER,
                public RESOURCEPROJECT,
                public ESTIMATETABLE,
                public WSPRINTPROJECT {
 public:
  static constexpr int kSlots = 5;
  static constexpr int kCachedSections = 10;
  static constexpr int kHiddenWindows = 50;
  static constexpr int kJobCodeSize = 32;
  static constexpr int kPathSize = 255;
  static constexpr unsigned kPendingWriteMs = 5000;

  PROJECT(const char* jobCode, const char* dataFolder);
  ~PROJECT() override;
  PROJECT(const PROJECT&) = delete;
  PROJECT& operator=(const PROJECT&) = delete;

  // ---- files and folders ----
  // "<Folder><JobCode>.<name>".
  std::string MakeProjectFilePath(const char* name) const;
  // The project exists: its control file is there (any letter case).
  int ControlFileExists() const;

  // ---- slots and activation ----
  // Puts the project in the first free slot; 0 when all five are taken.
  int RegisterSlot();
  void ClearSlot();
  void Activate();
  void HideWindows();
  void RestoreWindows();
  // The resources waiting for the library in use.
  int PendingResourceCount() const;

  // ---- the in-use lock ----
  int Lock(int mode);
  void Unlock();
  // "Cannot <what>,Project in USE"; when the last refused Lock could not
  // even open the control file for a cause the disk gives (a read-only
  // folder), "Cannot <what>,The project folder cannot be written,'<folder>',
  // <cause>" instead: no other copy holds it.
  static void ReportInUse(int reason);

  // ---- flag files ----
  enum FLAG { kNoCollectResources = 1, kNoDistributions = 2, kProjectLocked = 3, kNoTransferQuotes = 4 };
  static const char* FlagFileName(int kind);
  void SetFlagFile(int kind, int remove, int a = 0, int b = 0);
  int FlagFileExists(const char* name) const;

  // ---- settings files ----
  void ReadParmsFiles();
  // Reads DEFAULTS (writing it from the defaults when it is missing), then
  // the currencies and the variables. 1 when DEFAULTS was read or written;
  // -1 when it is there but cannot be read, -2 when it reads as damaged
  // (either way it is left as it is, and nothing after it is read).
  int ReadDefaults();
  // The defaults, currencies and variables of `from` (the same project open
  // as its own resource library), without reading the files again.
  void ShareDefaults(const PROJECT& from);
  // 1 written; 0 failed (reported by the caller), the old file kept.
  int WriteDefaults();
  void ReadVariables();
  int WriteVariables();
  // The area sheet's column 4 total (0 when it cannot be read).
  double ReadArea();
  // Rewrites the control file's release line; only the estimating module
  // does, so this program never calls it with its own name.
  int StampControlVersion(const char* programName);
  // The decimals and switches that live outside Defaults, set from it.
  void ApplyDefaults();

  // ---- loading and closing (the file side) ----
  // Opens the project's files and sheets in the order of a load: the lock
  // (shared), the folders, parameters, defaults, sub-categories, resource
  // library and masters, section lists and table, the schedule register,
  // the external library, the slot, and the totals. 1 loaded; 0 with the
  // reason in LoadFailure (1 in use, 2 no free slot, 3 files unreadable),
  // nothing left held. The dialogs of a load (password, re-rate offer)
  // are the caller's.
  int LoadFiles(int askForLibrary = 0);
  // Finishes or undoes a transfer of accepted amounts that was interrupted
  // (a journal or staged files left in the folder; project/transfer_journal.h)
  // under a short exclusive hold, and says which. The hold the project had
  // is kept throughout when another copy also holds it: the transfer is then
  // left to the next open or transfer, and the user told.
  void FinishInterruptedTransfer();
  int LoadFailure = 0;
  // Writes the pending resources, ends the sheets, releases the library
  // and the lock, clears the slot (the highest other project becomes
  // current). 1 when the pending resources were written.
  int CloseFiles();

  // ---- sections ----
  int SectionCount() const;
  SECTIONSLOT* SectionRecord(int section) const;
  std::string SectionCode(int section) const;
  std::string SectionName(int section) override;
  std::string SectionText(int section) const;
  double SectionValue(int section) const;
  double StoredSectionTotal(int section) const;
  const char* SectionTitle(int section) const;
  int SectionFileExists(int section) override;
  std::string SectionFilePath(int section) const;
  // The highest section number (from 1) of a section worksheet in the
  // folder, "<job>.b<n>" standing for section n + 1; 0 when none. One past
  // SectionCount means the list lost rows: those sections would be left out.
  int LastSectionFile() const;
  int FirstNamedSection() const;
  int LastNamedSection() const;
  EWS* FindCachedSection(int section) const;
  double SectionColumnTotal(int section, int column);
  double SectionTotal(int section, int withMarkups);
  void UpdateTotals(int withMarkups);
  int AnySectionFlagged() const;
  int CostCategoryIndex(const std::string& costCode) const;
  // 1 when a window shows the section afterwards.
  int OpenSectionWorksheet(int section, WDW* parent);
  void RefreshSectionWindows();
  static void ReportMisformedBillItems();

  // ---- external library and new resources ----
  void LoadExternalLibrary(int askForLibrary = 0);
  // `same`: this project itself, whose settings are taken as they are.
  int OpenLibrary(const char* jobCode, int lockMode, const PROJECT* same = nullptr);
  void ChangeExternalLibrary(const char* jobCode);
  void Release();
  int CommitPendingResources();

  // ---- resource analysis and distributions (resource_analysis.cpp,
  // distributions.cpp) ----
  // Adds the resources of the sheet a link leads to (a rate workup chain or
  // a schedule), scaled by factor, into totals; following the sheet's own
  // links. A sheet already being walked is not entered again (reported
  // once); codes the library lacks are logged in "UnknownRC".
  void EvaluateResourceCode(WS& parent, const char* link, double factor, RESOURCETOTALS& totals);
  // Works out CCADJ, MUAMT, ASSIGNAMT and OHAMT of every bill item and
  // creates "NoDistributions"; nothing while that flag exists and was made
  // on the same basis (UseVettedAmounts).
  void CollectDistributions();

  // ---- estimate reports and exports (cite_export.cpp, estimate_summary.cpp,
  // detailed_report.cpp, clip_files.cpp, account_exports.cpp) ----
  // The estimate as a CITE bill "<folder><job>.xml"; a file that cannot be
  // written is reported and any earlier one kept. Always 1.
  int ExportCITE();
  // The bid currency's code for the CITE head: the currency table's code of
  // the bid row when the project has a table, else the DEFAULTS text.
  std::string CiteCurrencyCode() const;
  // The '|'-separated account files of the print range (or the bid bill
  // under the markup option); 0 when the set-up dialog is cancelled.
  int ExportAccountCodes();
  // Pushes the quantities of every section's composites down; 0 when the
  // project is in use elsewhere. Ends on the shared hold.
  int ExplodeAllComposites();
  // The project's clip-file set (clip_files.h): 0 when the user cancels the
  // name or chooses no usable file, or the project is in use elsewhere.
  int ExportClipFiles();
  int ImportClipFiles();
  // The estimate summary: the general summary (the section list, its
  // totals, "%COST" and "RATE" refreshed and left there) and each section
  // of the print range, as one print or preview job.
  void PrintSummary();
  void PrintGeneralSummary();
  void PrintSectionSummary(int section);
  // A section's summary by cost category (PrintCostCategories).
  void PrintSectionCategories(EWS& sheet, int section);
  // The general summary by cost category, with the markups spread.
  void PrintGeneralCategories(FMT& list);
  // Writes the stored totals, percentages and rates into the section list
  // (also in a "ProjectLocked" project); 0 when it cannot be opened. The
  // list stays open once more for the caller to print and close.
  int RefreshSectionList(int withMarkups);
  // The detailed estimate report of the print range.
  void PrintDetailed();
  void PrintSectionDetail(int section);
  void PrintQuantityWorkup(class REPORTCOLUMNS& report, WS& sheet, const char* link);
  void PrintRateWorkup(class REPORTCOLUMNS& report, WS& parent, const char* link, double factor, int withDjcost,
                       int level);
  void PrintAllWorksheetDetails();
  // Category totals of the sections first..last into the section records
  // and the project.
  void CalcCCBreakdowns(int first, int last);
  // The job of the report running now (null between reports).
  class PRINTJOB* SummaryJob = nullptr;
  int PrintDimensions = 0;
  int NestedWorkupTotals = 0;

  // ---- decimals, data test, optimising ----
  int DecimalPlaces(char formatCode) override;
  int FollowLinksOnExport() override { return ExportLinkedSheets; }
  int AnySectionHasData();
  void OptimizeWorksheet(WS& sheet);

  // ---- edit-end bookkeeping of the engine's sheets ----
  void EditEnded(WS& sheet);
  int ReleaseSheet(WS& sheet);

  // ---- commands and whole-project operations (project_commands.cpp,
  // project_maintain.cpp; duplicating and deleting free the object, so
  // they are the free functions of project_maintain.h) ----
  // The project command group (130) and the vetting group (163) by item.
  void Command(int item);
  void VettingCommand(int item);
  // The backup command: asks when the preferences say so, backs up under
  // the exclusive hold, then takes the shared hold again. 1 backed up.
  int BackupCommand();
  // Optimises the library and every section's data file. 1 done.
  int Optimize();
  void EditDefaults();
  void EditArea();
  // The section code list, edited modally under the exclusive hold.
  void EditCodeList();
  void EditAlternateCodeList();
  void EditResourceCodes();
  // A template from the project (asked for its name).
  void MakeTemplate();

  // ---- WSPROJECT ----
  std::string JobCode() override { return JobCodeText; }
  std::string Folder() override { return FolderText; }
  std::string SchedulesFolder() override { return SchedulesFolderText; }
  const PARMS* MasterParms(int kind) override;
  int RecordLength() override { return WorkupLength; }
  int WorkupRecordLength() override { return WorkupLength; }
  int ReadOnly() override { return Locked; }
  void OnParmsLoaded(PARMS&) override {}
  int IsSectionList(const WS* sheet) override;
  void AddScheduleUse(int key, int delta) override;
  void MarkSectionOpen(int section, WSWINDOW* window) override;

  // ---- the engine's schedule register side ----
  int FindScheduleKey(int key, std::string& structure, std::string& title, int& number) override;
  int AddScheduleKey(int key, const std::string& structure, const std::string& title, int number) override;
  void SetScheduleUseCount(int index, int count) override;

  // ---- the engine's resource side ----
  std::vector<PENDINGRESOURCE>& PendingResources() override { return NewResources; }
  RCF* OwnLibrary() override { return OwnResources; }
  // The new-resource dialog of the worksheet window layer (project_windows.cpp).
  void RunAddResourceDialog(RESOURCERECORD& record, int scdeColumn, int argument) override;
  void SetWaitingSheet(WS* sheet) override { WaitingSheet_ = sheet; }
  WS* WaitingSheet() override { return WaitingSheet_; }
  void ForgetEstimateSheet(int slotIndex, WS* sheet) override;

  // ---- the engine's print side ----
  PRINTPROJECT* PrintProject() override { return &PrintSide; }
  void SetPreviewChoice(int preview) override { PreviewChoice = preview; }
  int Previewing() override { return PreviewChoice; }
  void PrintRange(int& first, int& last) override { first = FirstSection, last = LastSection; }
  std::string UnitText() override { return Defaults.Unit; }
  double GrossFloorArea() override { return GrossFloorAreaValue; }
  double SectionTotal(int section) override { return SectionColumnTotal(section, COSTcol); }
  std::string SectionCode(int section) override;
  int SuppressingTotals() override { return SuppressTotals; }
  // The names in a vetting sheet's print headings come from the
  // subcontract list, through the project host.
  std::string SubcontractorName(WS& sheet, int s) override;
  int CsvChoice() override { return GenerateCsv; }
  void SetCsvChoice(int on) override { GenerateCsv = on; }
  std::string CsvName() override { return PrintFileName; }
  void SetCsvName(const std::string& name) override;

  // ---- fields ----
  PROJECTPRINTSIDE PrintSide{*this};
  int UsesExternalLibrary = 0;
  int ExportLinkedSheets = 1;
  int MultiCurrency = 0;
  int Rerating = 0;
  int Changed = 0;
  int BackupOnClose = 0;
  int ShowDJC = 0;
  // "ProjectLocked": the user's edits are refused. The project's own derived
  // writes still go in (the distributions' four columns): generation locks
  // the project itself, and the transfer and the bid bill rely on them.
  int Locked = 0;
  char JobCodeText[kJobCodeSize] = {};
  char FolderText[kPathSize] = {};
  char RatesFolder[kPathSize] = {};
  char QuantsFolder[kPathSize] = {};
  char SchedulesFolderText[kPathSize] = {};
  char DataFolder[kPathSize] = {};
  projectfiles::DEFAULTS Defaults;  // the defaults texts, decimals and percentages
  double GrossFloorAreaValue = 0;   // GrossFloorArea() is the engine's name for it
  double ProjectTotal = 0;
  double RunningFigure = 0;  // the second figure UpdateTotals clears
  double Release_ = 0;       // release number of the control file
  char VettingFolder[kPathSize] = {};
  char PrintFileName[80] = {};
  int Slot = -1;
  int FirstSection = 1, LastSection = 1;
  // The vetting report last chosen (3 to 10, 0 none yet), the packages the
  // vetting reports cover (first and last row of the subcontract list) and
  // whether that range has been preset from the list. Kept apart from the
  // estimate's section range, which closing the section list presets again
  // and which would otherwise be read as subcontract rows.
  int VettingReport = 0, VettingRangePreset = 0;
  int VettingFirst = 1, VettingLast = 1;
  int PrintCostCategories = 0, IncludeMarkups = 0, AllWorksheetDetails = 0;
  int Landscape = 0, PreviewChoice = 0, GenerateCsv = 0, BlankPrices = 0, QuantitiesOnly = 0;
  int SuppressTotals = 0;
  int SheetsExist = 0;
  int UseVettedAmounts = 0;
  int VetAmountColumn = 0;
  // The UseVettedAmounts of the last completed distributions (a flag left
  // by another run counts as made without vetted amounts).
  int DistributionBasis = 0;
  // Set by the bill-item reader when an item repeats a field on a second
  // row; the estimate reports and the generation clear and read it.
  int MisformedItems = 0;
  // The sheets the link walks are in now.
  LINKWALKSET LinkWalks;
  int RedrawLinkedCells = 1;
  // The worksheet window's switches and frozen ranges (estimate sheets at
  // 0, vetting sheets at 1); cleared at load.
  int SubtotalsSwitch = 0, WindowSwitch = 0, SectionTotalsSwitch = 0, ExcludeSectionsInUse = 0;
  int FrozenFrom[2] = {}, FrozenTo[2] = {};
  const PARMS* InheritedLayout = nullptr;  // left by a vetting-sheet window, not owned
  int WorkupDepth = 0, DeepestWorkup = 0;
  std::string ImportTemplate;
  WDW* ActiveWindow = nullptr;
  WDW* Window = nullptr;
  WDW* HiddenWindows[kHiddenWindows] = {};
  EWS* CachedSections[kCachedSections] = {};
  std::unique_ptr<EWS> EstimateTemplate;
  WS* OpenVettingSheets[kCachedSections] = {};
  WORKSHEET* AreaSheet = nullptr;
  RCF* Resources = nullptr;     // the library in use (the external one's when set)
  RCF* OwnResources = nullptr;  // this project's own library object
  std::unique_ptr<RCF> ResourcesOwned;
  std::unique_ptr<QWUS> QuantityWorkups;
  std::unique_ptr<RWUS> RateWorkups;
  std::unique_ptr<FMT> SectionList;
  std::unique_ptr<ALTERNATEFMT> AlternateSectionList;
  std::unique_ptr<SUMFILE> Summary;
  WS* SubcontractList = nullptr;
  // Sheets a command edits in a loop of its own, outside the tables above;
  // closing the project ends their edits first and leaves them without it.
  std::vector<WS*> LoopSheets;
  std::unique_ptr<PROJECT> Library;
  std::unique_ptr<SCHEDULETABLE> Schedules;
  int Decimals[3] = {2, 2, 2};
  std::unique_ptr<CURRENCYTABLE> Currencies;
  std::unique_ptr<SUBCATEGORIES> SubCategories;
  CONTROLLOCK Control;
  int LockMode = 0;
  char ControlFileName[kPathSize] = {};
  char LibraryJobCode[kJobCodeSize] = {};
  int16_t RCcol = 0, BQREFcol = 0, CCcol = 0, DESCRIPTIONcol = 0, SCDEcol = 0, Fcol = 0, UNITcol = 0, RATEcol = 0,
          QTYcol = 0;
  // Columns of the markups and totals, found in the template at load.
  int ASSIGNAMTcol = 0, CCADJcol = 0, MUAMTcol = 0, OHAMTcol = 0, COSTcol = 0;
  std::vector<PENDINGRESOURCE> NewResources;
  std::vector<projectfiles::VARIABLE> Variables;
  int SectionCountLoaded = 0;
  // The record length of the project's data files: the larger of the two
  // workup parameter files' record lengths.
  int WorkupLength = 0;
  // Cost-category totals per section (index = section) and of the project,
  // kept by the distributions; MANHOURS of a section list row reads them.
  std::vector<CATEGORYTOTALS> SectionCategories;
  CATEGORYTOTALS Categories;

 private:
  // The library and every sheet the project holds, its own resources among them.
  void FreeSheets();
  WS* WaitingSheet_ = nullptr;
  std::unique_ptr<PARMS> Masters[6];  // kinds 2 to 5
  int LibraryObject = 0;              // 1 for a library opened by OpenLibrary
  friend class PROJECTTEST;
};

// The slot (0..4) of the open project with that job code, letter case
// ignored (one folder, one project), or -1.
int FindOpenProject(const char* jobCode);
// Whether a job's control file exists in the data folder.
int LibraryProjectExists(const char* dataFolder, const char* jobCode);
// Non-zero while the current project has idle work (pending resources);
// writes them once more than 5000 ms passed since the last write. Never
// while the wait state is on.
int ProjectIdlePoll();
// How long the pump may wait before the idle poll has work to do: -1 no
// deadline, else milliseconds (0 at once).
int ProjectIdleWaitMs();
// The time of the last write of pending resources (tests reset it).
void ResetPendingWriteClock();
// Toggles the project's read-only flag and reopens it (through the
// project services' reopen); returns the new locked state. The project
// object is gone afterwards.
int ToggleLock(PROJECT* project);
// The project a sheet belongs to, or null.
PROJECT* ProjectOf(WS& sheet);
