// The files a run reads, looked at before it writes anything: the column
// parameters of every kind of sheet it opens, the section list, the
// subcontract list, the resource library, every section's worksheet, the
// last run's options for an Update and the old sheets an Update builds on.
// A file that cannot be read would give sheets short of the estimate (or
// empty ones over the quotes typed into the old), so the run stops at the
// first such file, naming it, with nothing written.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "base/recfile.h"
#include "platform/files.h"
#include "project/project.h"
#include "vetting/vet_options.h"
#include "vetting/vetgen.h"
#include "vetting/vetting_model.h"
#include "vetting/vetting_sheets.h"
#include "worksheet/ews.h"
#include "worksheet/fmt.h"
#include "worksheet/parms.h"
#include "worksheet/rcf.h"
#include "worksheet/ws_services.h"

namespace {

// An existing data file opens for reading (its header sound).
bool DataFileReads(WS& sheet) {
  if (plat::IsFolder(sheet.DataFileName) || !sheet.Open(RF_READ)) return false;
  sheet.Close();
  return true;
}

}  // namespace

int VETGEN::CheckInputs() {
  PROJECT& p = *Project;
  // The four kinds whose parameters the project reads once, at its open:
  // without them a section is read as a sheet of no columns, and a workup
  // or the library gives nothing.
  static const std::pair<int, const char*> kMasters[] = {{WSK_ESTIMATE, "SECTIONPARMS"},
                                                         {WSK_QUANTITY, "QUANTITYPARMS"},
                                                         {WSK_RATE, "RATEPARMS"},
                                                         {WSK_RESOURCES, "RESOURCEPARMS"}};
  for (const auto& [kind, name] : kMasters)
    if (!p.MasterParms(kind)) ReadFailure(p.MakeProjectFilePath(name));
  const std::string folder = p.FolderText, job = p.JobCodeText;
  if (p.SectionList && p.SectionList->ParmsFailed) ReadFailure(p.SectionList->ParmsFileName);
  for (const std::string& path :
       {vetting::SubcontractListParmsPath(folder, job), vetting::VetSheetParmsPath(folder, job)})
    if (!ParmsFileLoads(path)) ReadFailure(path);
  if (!UnreadFile.empty()) return 0;

  // A section list missing at the open reads as one section without a
  // code: the estimate's other sections would be left out.
  if (p.SectionList && (!p.SectionList->Loaded || !plat::Exists(p.SectionList->DataFileName)))
    ReadFailure(p.SectionList->DataFileName);
  // Deleting a section deletes its worksheet and renumbers the rest, so a
  // worksheet past the list's last row means the list lost rows (one made
  // afresh when it had gone): those sections would be left out.
  else if (p.SectionList && p.LastSectionFile() > p.SectionCount())
    ReadFailure(p.SectionList->DataFileName, "does not list every section");
  {
    SCLIST list(&p);
    // A missing list is said as such when the codes are read.
    if (list.DataFileExists() && !DataFileReads(list)) ReadFailure(list.DataFileName);
  }
  // The library breaks composites down: without it they would be coding
  // errors, or amounts of nothing.
  if (p.Resources && (!plat::Exists(p.Resources->DataFileName) || !DataFileReads(*p.Resources)))
    ReadFailure(p.Resources->DataFileName);
  if (!UnreadFile.empty()) return 0;
  for (int s = 1; s <= p.SectionCount(); ++s) {
    if (!p.SectionFileExists(s)) continue;
    EWS sheet(&p, -1, s);
    if (!DataFileReads(sheet)) {
      ReadFailure(sheet.DataFileName);
      return 0;
    }
  }
  return 1;
}

int VETGEN::CheckOptionsFile() {
  // Missing, the dialog asks for them; there and unreadable, an Update
  // would go on with options the user never chose.
  if (!plat::Exists(OptionsPath)) return 1;
  vetting::VETGENOPTIONS read;
  if (vetting::ReadOptionsFile(OptionsPath, &read)) return 1;
  ReadFailure(OptionsPath);
  return 0;
}

int VETGEN::CheckOldSheets() {
  for (const std::string& code : CodeList) {
    if (code.empty()) continue;
    VETSHEET sheet(Project, code);
    const std::string path = sheet.DataFileName;
    // A folder in its place takes no sheet: the others would be written
    // and this one not.
    if (plat::IsFolder(path)) ReadFailure(path, "is a folder");
    else if (Action == 2 && plat::Exists(path)) {
      // An Update writes into the old sheet where it stands: through a
      // link it would write another file.
      if (!plat::IsPlainFile(path)) ReadFailure(path, "is a link to another file");
      else if (!DataFileReads(sheet)) ReadFailure(path);
    }
    if (!UnreadFile.empty()) return 0;
  }
  return 1;
}
