// The project's settings files and the file side of loading and closing.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/recfile.h"
#include "platform/files.h"
#include "project/currencies.h"
#include "project/project.h"
#include "project/project_host.h"
#include "project/subcategories.h"
#include "ui/services.h"
#include "worksheet/fmt.h"
#include "worksheet/sumfile.h"
#include "worksheet/workup.h"
#include "worksheet/worksheet_generic.h"
#include "worksheet/ws_services.h"

void PROJECT::ReadParmsFiles() {
  static const std::pair<int, const char*> kFiles[] = {
      {WSK_ESTIMATE, "SECTIONPARMS"}, {WSK_QUANTITY, "QUANTITYPARMS"}, {WSK_RATE, "RATEPARMS"},
      {WSK_RESOURCES, "RESOURCEPARMS"}};
  WorkupLength = 0;
  for (const auto& [kind, name] : kFiles) {
    auto parms = std::make_unique<PARMS>();
    parms->SetFileName(MakeProjectFilePath(name).c_str());
    if (!parms->Load()) {
      Masters[kind].reset();  // not reported: the sheets then read their own files
      continue;
    }
    if (kind == WSK_QUANTITY || kind == WSK_RATE) WorkupLength = std::max<int>(WorkupLength, parms->recordLength);
    Masters[kind] = std::move(parms);
  }
}

int PROJECT::ReadDefaults() {
  Defaults = projectfiles::DEFAULTS();
  const std::string path = MakeProjectFilePath(projectfiles::kDefaultsName);
  int ok = 1;
  int damaged = 0;
  if (projectfiles::ReadDefaults(path, Defaults, &damaged)) {
    // Its password line would be whatever bytes stand there: asked for, and
    // never matched.
    if (damaged) return -2;
    if (Defaults.CompositePasses == 0) Defaults.CompositePasses = 3;
    if (!Defaults.SectionWord[0]) std::snprintf(Defaults.SectionWord, sizeof Defaults.SectionWord, "%s", "SECTION");
  } else if (plat::Exists(path)) {
    // There but not readable now: never replaced by a new project's
    // defaults (its title, password and percentages would be lost).
    return -1;
  } else if (!Locked) {
    ok = projectfiles::WriteDefaults(path, Defaults);
  }
  ApplyDefaults();
  Currencies = std::make_unique<CURRENCYTABLE>(MakeProjectFilePath(projectfiles::kCurrenciesName));
  if (Currencies->Read()) MultiCurrency = 1;
  ReadVariables();
  return ok;
}

void PROJECT::ShareDefaults(const PROJECT& from) {
  Defaults = from.Defaults;
  ApplyDefaults();
  Currencies = from.Currencies ? std::make_unique<CURRENCYTABLE>(*from.Currencies)
                               : std::make_unique<CURRENCYTABLE>(MakeProjectFilePath(projectfiles::kCurrenciesName));
  MultiCurrency = from.MultiCurrency;
  Variables = from.Variables;
}

void PROJECT::ApplyDefaults() {
  Decimals[0] = Defaults.QuantityDecimals;
  Decimals[1] = Defaults.RateDecimals;
  Decimals[2] = Defaults.CostDecimals;
  BackupOnClose = Defaults.BackupOnClose;
  ShowDJC = Defaults.ShowDJC;
}

int PROJECT::WriteDefaults() {
  Defaults.QuantityDecimals = Decimals[0];
  Defaults.RateDecimals = Decimals[1];
  Defaults.CostDecimals = Decimals[2];
  Defaults.BackupOnClose = BackupOnClose;
  Defaults.ShowDJC = ShowDJC;
  int ok = projectfiles::WriteDefaults(MakeProjectFilePath(projectfiles::kDefaultsName), Defaults);
  SetFlagFile(kNoDistributions, 1);
  return ok;
}

void PROJECT::ReadVariables() {
  projectfiles::ReadVariables(MakeProjectFilePath(projectfiles::kVariablesName), Variables);
}

int PROJECT::WriteVariables() {
  return projectfiles::WriteVariables(MakeProjectFilePath(projectfiles::kVariablesName), Variables);
}

double PROJECT::ReadArea() {
  // Projects written by the suite's other modules often have no area sheet
  // and no parameters for one: that is no fault, and building the sheet
  // first would report the missing parameter file.
  if (!plat::Exists(MakeProjectFilePath("Area"))) return 0;
  WORKSHEET area(this, "AREAPARMS", "Area", 13);
  if (!area.Ok || area.ParmsFailed || !area.DataFileExists()) return 0;
  if (area.Parms.Columns() < 4) return 0;
  return area.ColumnTotal(4);
}

int PROJECT::StampControlVersion(const char* programName) {
  if (!programName || !std::strstr(programName, "Tolvane")) return 0;
  const int mode = LockMode;
  Unlock();
  // Written in place, not through a renamed copy: the lock of every other
  // copy of the suite sits on this file, and a new file would escape it.
  RECFILE f;
  int ok = f.Open(ControlFileName, RF_CREATE) && f.WriteLine(projectfiles::kReleaseText);
  f.Close();
  Lock(mode);
  return ok;
}

namespace {

// The control file there, its release read and the file whole; 0 (the
// reason shown) when the project cannot be opened from it.
int ReadControlFile(PROJECT& p) {
  if (!p.ControlFileExists()) return 0;
  p.Release_ = projectfiles::ReadRelease(p.ControlFileName);
  if (p.Release_ < 0) {
    // An unreadable release would count as the oldest one and offer a re-rate.
    Services().ShowError("Cannot read '" + plat::HostPath(p.ControlFileName) + "',The project is not opened");
    return 0;
  }
  if (projectfiles::ControlFileDamaged(p.ControlFileName)) {
    // Its release would read as 0: a re-rate offered, then refused.
    Services().ShowError("The project's control file is damaged,'" + plat::HostPath(p.ControlFileName) +
                         "',The project is not opened");
    return 0;
  }
  return 1;
}

void MakeMissingFolders(PROJECT& p) {
  for (const char* folder : {p.RatesFolder, p.QuantsFolder, p.SchedulesFolderText, p.VettingFolder})
    if (!plat::Exists(folder)) plat::CreateFolder(folder);
  const std::string backup = std::string(p.FolderText) + "BackUp";
  if (!plat::Exists(backup)) plat::CreateFolder(backup);
}

// The parameter files, the DEFAULTS and the sub-categories; 0 (the reason
// shown) when the DEFAULTS cannot be read.
int ReadSettings(PROJECT& p) {
  p.ReadParmsFiles();
  const int defaults = p.ReadDefaults();
  auto path = [&p] { return plat::HostPath(p.MakeProjectFilePath(projectfiles::kDefaultsName)); };
  if (defaults == -2) {
    Services().ShowError("The project's DEFAULTS file is damaged,'" + path() + "',The project is not opened");
    return 0;
  }
  if (defaults < 0) {
    Services().ShowError("Cannot read '" + path() + "',The project is not opened");
    return 0;
  }
  p.SubCategories = std::make_unique<SUBCATEGORIES>(p.MakeProjectFilePath(projectfiles::kSubcategoriesName),
                                                    p.Defaults.CategoryCodes, p.Defaults.Percentages);
  return 1;
}

// The project's own library (made empty when missing), the workup masters
// and the estimate template with the columns found in it.
void OpenSheets(PROJECT& p) {
  p.NewResources.clear();
  p.ExportLinkedSheets = 1;
  p.RedrawLinkedCells = 1;
  p.ResourcesOwned = std::make_unique<RCF>(&p);
  p.OwnResources = p.ResourcesOwned.get();
  p.Resources = p.OwnResources;
  if (!p.OwnResources->ParmsFailed && !p.OwnResources->DataFileExists() && p.OwnResources->Open(RF_UPDATE))
    p.OwnResources->Close();  // a missing library is created empty
  p.QuantityWorkups = std::make_unique<QWUS>(p.Resources, "", 0, 0);
  p.RateWorkups = std::make_unique<RWUS>(p.Resources, "", 0, 0);
  p.EstimateTemplate = std::make_unique<EWS>(&p, -1, 0);
  if (p.EstimateTemplate->ParmsFailed) {
    p.EstimateTemplate.reset();
    return;
  }
  EWS& t = *p.EstimateTemplate;
  p.RCcol = t.RC, p.BQREFcol = t.BQREF, p.CCcol = t.CC, p.DESCRIPTIONcol = t.DESCRIPTION, p.SCDEcol = t.SCDE;
  p.Fcol = t.F, p.UNITcol = t.UNIT, p.RATEcol = t.RATE, p.QTYcol = t.QTY, p.COSTcol = t.COST;
  p.ASSIGNAMTcol = t.FindColumn("ASSIGNAMT");
  p.CCADJcol = t.FindColumn("CCADJ");
  p.MUAMTcol = t.FindColumn("MUAMT");
  p.OHAMTcol = t.FindColumn("OHAMT");
  p.VetAmountColumn = t.FindColumn("VETAMT");
}

void OpenLists(PROJECT& p) {
  p.SectionList = std::make_unique<FMT>(&p);
  p.SectionCountLoaded = std::min<int>(p.SectionList->Rows, FMT::kSections);
  p.AlternateSectionList = std::make_unique<ALTERNATEFMT>(&p);
  p.Summary = std::make_unique<SUMFILE>(&p, p.SectionList.get());
  p.Schedules = std::make_unique<SCHEDULETABLE>(&p);
}

// What a freshly opened project starts with: whether it has vetting
// sheets, the print range of its named sections and no report options.
void StartFresh(PROJECT& p) {
  std::vector<plat::FolderEntry> vetting;
  p.SheetsExist = plat::ListFolder(p.VettingFolder, "*.*", &vetting) &&
                  std::any_of(vetting.begin(), vetting.end(), [](const plat::FolderEntry& e) { return !e.isFolder; });
  p.FirstSection = p.FirstNamedSection();
  p.LastSection = p.LastNamedSection();
  p.PrintCostCategories = p.IncludeMarkups = p.AllWorksheetDetails = 0;
  p.Landscape = p.PreviewChoice = p.GenerateCsv = p.BlankPrices = p.QuantitiesOnly = 0;
  p.SuppressTotals = p.UseVettedAmounts = 0;
}

}  // namespace

int PROJECT::LoadFiles(int askForLibrary) {
  LoadFailure = 0;
  if (!ReadControlFile(*this)) {
    LoadFailure = 3;
    return 0;
  }
  if (!Lock(CONTROLLOCK::kShared)) {
    LoadFailure = 1;
    return 0;
  }
  // A folder that cannot be written opens for reading, said at once: every
  // command that writes would be refused later.
  int error = 0;
  if (!plat::CanWriteIn(FolderText, &error) && plat::WriteRefused(error))
    Services().Inform("The project folder cannot be written,'" + plat::PrintableName(plat::HostPath(FolderText)) +
                      "'," + plat::WriteFailureCause(error) + ",Nothing in this project can be changed");
  FinishInterruptedTransfer();
  MakeMissingFolders(*this);
  Locked = FlagFileExists("ProjectLocked");
  if (!ReadSettings(*this)) {
    CloseFiles();
    LoadFailure = 3;
    return 0;
  }
  OpenSheets(*this);
  OpenLists(*this);
  LoadExternalLibrary(askForLibrary);
  GrossFloorAreaValue = ReadArea();
  if (!RegisterSlot()) {
    LoadFailure = 2;
    CloseFiles();
    return 0;
  }
  StartFresh(*this);
  SetFlagFile(kNoDistributions, 1);
  UpdateTotals(0);
  CurrentProject = this;
  Activate();
  return 1;
}

int PROJECT::CloseFiles() {
  int written = CommitPendingResources();
  for (int i = 0; i < kCachedSections; ++i) {
    EWS* s = CachedSections[i];
    if (!s) continue;
    if (s->Window) s->EndEdit(1);
    // The end of editing may have deleted it through its holder.
    if (CachedSections[i] == s) {
      CachedSections[i] = nullptr;
      delete s;
    }
  }
  FreeSheets();
  Unlock();
  ClearSlot();
  ProjectHost().DrawProjectTabs();
  return written;
}
