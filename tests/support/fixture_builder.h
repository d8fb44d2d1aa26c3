// Fixture builder: writes data folders of projects through the worksheet
// engine's own sheet kinds, so that tests, the sample data and the
// benchmarks always hold files in the current formats. Also the project
// stand-in (FIXTUREPROJECT) through which the kinds reach their project.
//
// A data folder holds "<JOB>.Dir" project folders and the templates in
// "Templates/<T>.Dir"; a project folder holds the parameter files of every
// kind, the section list, the sections ("<JOB>.b<n-1>"), the resource
// library, the schedule list and its structures in "Schedules", the
// defaults and control ("<JOB>.Control") files, and the folders "Vetting",
// "RATES", "QUANTS" and "BackUp".
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "worksheet/ews.h"
#include "worksheet/parms.h"
#include "worksheet/rcf.h"
#include "worksheet/schedule.h"
#include "worksheet/workup_services.h"
#include "worksheet/ws.h"

namespace fixture {

struct COLUMN {
  std::string Name;
  int Width = 10;
  int FormatAs = 0;  // 0 text, 1 number, 2 rate, 3 cost
  char Code = '2';   // 'q', 'r', 'c' or the decimals
  int Totals = 0;
  int Workup = 0;  // 1/5 quantity, 2/6 rate
  std::string Formula;
  int Hide = 0;
  int OhSpread = 0;  // "Receives O/H Spread"
  int Printable = 1;
  int EditMode = 0;  // 0 insert, 1 overtype, 2 replace (the first key replaces the cell)
  int Commas = 0;    // "Comma Format"
};

COLUMN TextColumn(const char* name, int width);
COLUMN NumberColumn(const char* name, int width, char code, int totals = 0, int workup = 0, const char* formula = "",
                    int formatAs = 1);

// The column layouts of the "Standard" template.
std::vector<COLUMN> SectionColumns();
// SectionColumns followed by the markup instructions and amounts: "ASSIGN",
// "MU", "OH" (texts) and "CCADJ", "MUAMT", "ASSIGNAMT", "OHAMT" (costs).
std::vector<COLUMN> SectionColumnsWithMarkups();
std::vector<COLUMN> QuantityColumns();
std::vector<COLUMN> RateColumns();
std::vector<COLUMN> ResourceColumns();
std::vector<COLUMN> CodeListColumns();
std::vector<COLUMN> ScheduleListColumns();
std::vector<COLUMN> DoorScheduleColumns();
std::vector<COLUMN> JobListColumns();
std::vector<COLUMN> AreaColumns();
std::vector<COLUMN> SubcontractListColumns();
std::vector<COLUMN> SubbyListColumns();
std::vector<COLUMN> VetSheetColumns();
// VetSheetColumns narrowed so that a sheet shows the bill, the estimate, the
// accepted figures and the first subcontractor's rate, amount and tag side
// by side in the program's first window on a 1280x1024 screen: the layout
// of the sample's projects.
//
// Every subcontractor's columns are printable (a wide print goes on in
// further bands of columns), and the money columns are wide enough to show
// two decimals with their separators.
std::vector<COLUMN> SampleVetSheetColumns();
// SubcontractListColumns with every column printable and the quotations
// shown with separators: the sample's list.
std::vector<COLUMN> SampleSubcontractListColumns();

// SectionColumns with the money (cost and vetted amount) shown with
// thousands separators beside their two decimals: the sample's sections.
std::vector<COLUMN> SampleSectionColumns();
// CodeListColumns with the sections' cost, shown with separators: the
// sample's section list.
std::vector<COLUMN> SampleCodeListColumns();

// Fills a parameter block for the columns and writes it with PARMS::Save.
int WriteParms(const std::string& path, const std::vector<COLUMN>& columns);

// The project as the kinds see it: folders, masters, locked flag, schedule
// register, pending resources, open estimate sheets.
class FIXTUREPROJECT : public WSPROJECT, public SCHEDULEREGISTER, public RESOURCEPROJECT, public ESTIMATETABLE {
 public:
  FIXTUREPROJECT(const std::string& dataFolder, const std::string& job);
  ~FIXTUREPROJECT() override;
  // Loads the masters of kinds 2 to 5 from the parameter files.
  void LoadMasters();

  std::string JobCode() override { return Job; }
  std::string Folder() override { return ProjectFolder; }
  std::string SchedulesFolder() override { return ProjectFolder + "SCHEDULES/"; }
  const PARMS* MasterParms(int kind) override;
  int WorkupRecordLength() override { return WorkupLength; }
  int ReadOnly() override { return Locked; }
  void OnParmsLoaded(PARMS&) override {}
  std::string SectionName(int section) override;
  int IsSectionList(const WS* sheet) override { return sheet && sheet == SectionList; }
  int SectionFileExists(int section) override;
  void AddScheduleUse(int key, int delta) override { ScheduleUses[key] += delta; }
  int DecimalPlaces(char code) override;

  int FindScheduleKey(int key, std::string& structure, std::string& title, int& number) override;
  int AddScheduleKey(int key, const std::string& structure, const std::string& title, int number) override;
  void SetScheduleUseCount(int index, int count) override;

  std::vector<PENDINGRESOURCE>& PendingResources() override { return Pending; }
  RCF* OwnLibrary() override { return Library; }
  void SetWaitingSheet(WS* sheet) override { Waiting = sheet; }
  WS* WaitingSheet() override { return Waiting; }
  void ForgetEstimateSheet(int slot, WS* sheet) override;

  std::string DataFolder, Job, ProjectFolder;
  int Locked = 0;
  int WorkupLength = 0;
  std::map<int, std::unique_ptr<PARMS>> Masters;
  const WS* SectionList = nullptr;
  RCF* Library = nullptr;
  WS* Waiting = nullptr;
  std::map<int, int> ScheduleUses;
  struct REGISTERENTRY {
    int Key;
    std::string Structure, Title;
    int Number, Uses;
  };
  std::vector<REGISTERENTRY> Register;
  int ListOpens = 0;  // schedule register misses that needed the list
  std::vector<PENDINGRESOURCE> Pending;
  std::map<int, WS*> OpenEstimates;
  std::vector<std::string> SectionTitles;
};

// Formula services for fixture projects: the kinds plus the library.
class FIXTURESERVICES : public KINDSERVICES {};

// One bill item of a section: a row per description line; the quantity and
// rate on the last row. A quantity workup's rows are (description, qty); a
// rate workup's rows are (resource code, qty).
struct ITEM {
  std::string Ref;
  std::vector<std::string> Lines;
  std::string Unit;
  double Quantity = 0;
  double Rate = 0;
  std::string Subcontract;  // SCDE
  std::vector<std::pair<std::string, double>> QuantityWorkup;
  std::vector<std::pair<std::string, double>> RateWorkup;
  std::string Cc = {};  // cost category, or category and sub-category ("LA01")
};

struct RESOURCE {
  std::string Code, Type, Description, Unit;
  double Rate = 0;
  std::string Scde;
  std::vector<std::pair<std::string, double>> BuildUp;  // composites
};

// A row of the subcontract list: package code, name and up to ten
// subcontractors with quotation and discount.
struct PACKAGE {
  std::string Code, Name;
  struct SUBBY {
    std::string Name;
    double Quote = 0, Discount = 0;
    std::string Address, Phone;
    std::string Comment1 = {}, Comment2 = {};  // the details' two comments
  };
  std::vector<SUBBY> Subbies;
};

struct SECTION {
  std::string Code, Name;
  std::vector<ITEM> Items;
};

// How one subcontractor of OFFICE priced its package: every line at the
// estimate's rate times Factor (give or take a few percent a line), or one
// lump sum of the package's estimate times Factor; some lines left out.
struct OFFICEQUOTE {
  std::string Name;
  double Factor = 1, Discount = 0;
  bool LumpSum = false;
  std::vector<std::string> Unpriced, IncludedElsewhere, Excluded;  // references
  std::string Address, Phone, Comment1, Comment2;
};
struct OFFICEPACKAGE {
  std::string Code, Name;
  std::vector<OFFICEQUOTE> Subbies;
};
std::vector<OFFICEPACKAGE> OfficeQuotes();

class FIXTUREBUILDER {
 public:
  // dataFolder ends in a separator; programFolder receives Estimate.NJL
  // and Estimate.newsheet (empty: the data folder).
  explicit FIXTUREBUILDER(const std::string& dataFolder, const std::string& programFolder = "");

  // A project folder with every parameter file, the defaults and control
  // files and empty lists; the project handle stays open for the writes.
  // folder: the folder the project folder goes in (empty: the data folder).
  // withCosts: the section list and the library carry a COST column too,
  // as a project that passes the structure check at open does.
  FIXTUREPROJECT& CreateProject(const std::string& job, const std::string& title, const std::string& folder = "",
                                bool withCosts = false);
  int WriteResources(FIXTUREPROJECT& project, const std::vector<RESOURCE>& resources);
  int WriteSections(FIXTUREPROJECT& project, const std::vector<SECTION>& sections);
  // A door schedule structure with rows (mark, description, number, area),
  // listed as key 1, and a link to it from the first item of section 1
  // (coded for the JOINERY package where the sections have a SCDE column).
  // valueColumn: the schedule column whose total the link gives (0: none
  // named, as Insert Schedule writes it); rate: the item's rate (0: none).
  int WriteDoorSchedule(FIXTUREPROJECT& project, int section = 1, const std::string& ref = "A9",
                        const std::string& package = "JOINERY", int valueColumn = 0, double rate = 0);
  // The subcontract list and one details row per distinct subcontractor.
  int WriteSubcontracts(FIXTUREPROJECT& project, const std::vector<PACKAGE>& packages);
  void WriteProgramFiles();

  // The "Standard" template (in "Templates/Standard.Dir") and the
  // demonstration project "DEMO". The tests' DEMO links its doors' item to
  // the door schedule as Insert Schedule does, naming no value column, so
  // the item has no quantity and no rate; asSample links it to the
  // schedule's count and prices it, as the sample of `./run` has it, and
  // gives its vetting sheets the sample's layout.
  int WriteStandardTemplate();
  int WriteDemonstration(bool asSample = false);
  // The sample's section and section-list parameter files over the
  // project's (SampleSectionColumns, SampleCodeListColumns).
  int WriteSampleSectionParms(FIXTUREPROJECT& project);
  // The second demonstration project "OFFICE": a small office building's
  // estimate with its packages and subcontractors (office_sample.cpp).
  int WriteOffice();
  // The data folder of `./run`: the template, DEMO with its doors priced,
  // and OFFICE.
  int WriteSample();
  // A large estimate: sections x items, a workup on every fifth item and a
  // library of the given size.
  int WriteLarge(const std::string& job, int sections, int items, int resources);

  static std::vector<RESOURCE> DemoResources();
  static std::vector<SECTION> DemoSections();
  static std::vector<PACKAGE> DemoPackages();
  static std::vector<RESOURCE> OfficeResources();
  static std::vector<SECTION> OfficeSections();
  static std::vector<PACKAGE> OfficePackages();

  std::string DataFolder, ProgramFolder;
  FIXTURESERVICES Services;
  std::vector<std::unique_ptr<FIXTUREPROJECT>> Projects;
};

// The large synthetic estimate of the benchmarks: built once into
// dataFolder (a marker file records a complete build), then reused.
constexpr const char* kLargeJob = "LARGE";
constexpr int kLargeSections = 200, kLargeItems = 20000, kLargeResources = 5000;
int EnsureLargeEstimate(const std::string& dataFolder);

}  // namespace fixture
