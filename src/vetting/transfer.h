// The transfer of the accepted amounts into the estimate: the accepted cost
// of every bill reference is added up over the project's vetting sheets and
// written into the "VETAMT" cell of the estimate item with that reference.
// References found on one side only, blank references with a cost, sheets
// whose accepted total does not add up, and sheets or sections that cannot
// be opened are listed in the vetting error report, which is shown in the
// page preview.
//
// The run holds the project alone (another copy holding it refuses the
// transfer) and writes the estimate all or nothing: every parameter and
// list file it reads (the section, section list, subcontract list and
// vetting-sheet parameters, the section list, the subcontract list) and
// every section is read before any is written, and the changed sections
// are put in place through the transfer journal
// (project/transfer_journal.h), so that after a kill every section holds
// the new amounts or every one the old, once the project is next opened.
// A file that cannot be read stops the run with nothing written, naming
// the file; so does a section file past the list's last section.
//
// A vetting sheet that exists but cannot be read is listed and its package
// skipped: the estimate items coded to that package, and those whose
// reference no sheet read holds, keep the VETAMT they had.
//
// The last message says "Transfer Complete (collected <=> stored)" only
// when no error was listed, nothing was skipped and the two totals are
// equal; otherwise "Transfer INCOMPLETE (collected <=> stored)" with each
// reason on a line of its own, and the first listed section without a file.
//
// The error report ("Vetting Error Report" in the current folder): one line
// per error, "<code>,<line number>,<message>" and a line feed; deleted at the
// start of every run.
#pragma once

#include <string>

class PROJECT;

namespace vetting {

constexpr int kMaxReferences = 10000;

// The error report of a generation or transfer run.
class ERRORREPORT {
 public:
  explicit ERRORREPORT(std::string path = "Vetting Error Report") : Path(std::move(path)) {}
  // Deletes the file; the count starts again.
  void Reset();
  void Report(const std::string& code, int line, const std::string& message);
  int Count = 0;
  std::string Path;
};

}  // namespace vetting

// 1 when the estimate was written (the storing phase ran, whatever errors
// were listed); 0 when the run was abandoned before writing anything: no
// VETAMT column, the project held elsewhere, a parameter, list or section
// file that cannot be read, more than 10,000 references, or no project.
int TransferAcceptedQuotes(PROJECT* project);
