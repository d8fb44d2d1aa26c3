// Reading the section summary file: the third comma field of line n is the
// total of section n.
#include "worksheet/sumfile.h"

#include "base/recfile.h"
#include "platform/files.h"
#include "worksheet/fmt.h"
#include "worksheet/ws_services.h"

SUMFILE::SUMFILE(WSPROJECT* project, FMT* sections) : Project(project), Sections(sections) {
  if (project) FileName = project->Folder() + project->JobCode() + ".SUM";
  Read();
}

int SUMFILE::Read() {
  RECFILE file;
  if (FileName.empty() || !file.Open(FileName.c_str(), RF_READ)) return 0;
  char field[500];
  for (int n = 1; n <= kSections; ++n) {
    if (file.ReadChar() < 0) break;  // the end of the file
    file.Seek(file.Tell() - 1);
    file.ReadField(field);
    file.ReadField(field);
    file.ReadField(field);
    double total = plat::ParseDoubleC(field);
    if (Sections)
      if (SECTIONSLOT* slot = Sections->Section(n)) slot->Total = total;
    char rest[501];
    file.ReadLine(rest);
    if (file.ReachedEnd()) break;
  }
  file.Close();
  return 1;
}
