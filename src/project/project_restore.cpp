// Restoring a project from a folder backup or an archive.
#include "project/project_restore.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "base/paths.h"
#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "project/project.h"
#include "project/project_backup.h"
#include "project/project_host.h"
#include "project/project_open.h"
#include "ui/draw.h"
#include "ui/services.h"
#include "worksheet/cell_text.h"
#include "worksheet/clip_reader.h"
#include "worksheet/ews.h"
#include "worksheet/fmt.h"
#include "worksheet/rcf.h"
#include "worksheet/ws.h"
#include "worksheet/ws_services.h"

namespace {

constexpr int kMaxSection = 500;
constexpr int kMaxBlockDepth = 32;
constexpr int kReportedFailures = 10;

std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string Comparable(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return Upper(path);
}

std::string WithSeparator(std::string folder) {
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '\\';
  return folder;
}

std::string WithoutSeparator(std::string folder) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  return folder;
}

void SplitLast(const std::string& path, std::string& parent, std::string& name) {
  const size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) {
    parent.clear();
    name = path;
  } else {
    parent = path.substr(0, cut + 1);
    name = path.substr(cut + 1);
  }
}

// A record path that stays inside the project folder: relative, no drive,
// no "..", no control bytes, no empty part.
bool SafeRecordPath(const std::string& path) {
  if (path.empty() || path.size() >= static_cast<size_t>(kRecfileNameSize)) return false;
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f || c == ':') return false;
  if (path[0] == '\\' || path[0] == '/') return false;
  size_t start = 0;
  for (;;) {
    size_t end = path.find_first_of("\\/", start);
    const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

// A whole number made of digits only (a sign allowed), within limits.
bool ParseCount(const char* text, long long low, long long high, long long& value) {
  const char* p = text;
  bool negative = false;
  if (*p == '-') negative = true, ++p;
  if (!*p) return false;
  long long v = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + (*p - '0');
    if (v > high + 1) return false;
  }
  if (negative) v = -v;
  if (v < low || v > high) return false;
  value = v;
  return true;
}

// The data file a worksheet record fills, relative to the project folder.
std::string SheetFileOf(const std::string& job, int type, int number) {
  switch (type) {
    case 2: return job + ".b" + std::to_string(number - 1);
    case 5: return job + ".RESOURCES";
    case 6:
    case 15: return job + ".CODELIST";
    case 16: return job + ".ALTCODELIST";
  }
  return "";
}

bool IsSheetType(int type) { return type == 2 || type == 5 || type == 6 || type == 15 || type == 16; }

// Reads the type field opening a record: 1 read, 0 at the end, -1 not a
// number.
int ReadType(RECFILE& file, int& type) {
  char text[40];
  file.ReadField(text, sizeof text);
  if (file.Failed() && !text[0]) return 0;
  long long v = 0;
  if (!ParseCount(text, 0, 1000000, v)) return -1;
  type = static_cast<int>(v);
  return 1;
}

// One pass over a worksheet block: the header line, then its rows with the
// nested blocks their chain links announce. Nothing is kept.
std::string SkipCheckedBlock(CLIPREADER& reader, int depth) {
  if (depth > kMaxBlockDepth) return "its workup sheets nest too deep";
  if (!reader.ReadRawRecord()) return "a worksheet block is cut short";
  std::string field;
  reader.GetField(field);
  long long rows = 0;
  if (!ParseCount(field.c_str(), 0, WS::kMaxRecords, rows)) return "a worksheet block holds too many rows";
  for (long long k = 0; k < rows; ++k) {
    if (!reader.ReadRawRecord()) return "a worksheet block is cut short";
    int nested = 0;
    while (reader.GetField(field))
      if (cells::IsChainLink(field)) ++nested;
    for (int m = 0; m < nested; ++m) {
      std::string fault = SkipCheckedBlock(reader, depth + 1);
      if (!fault.empty()) return fault;
    }
  }
  return "";
}

// What a check of the whole archive found.
struct ARCHIVESCAN {
  std::string Job;
  std::string Fault;                // "" when the archive can be restored
  std::set<std::string> PlainFiles; // paths of the plain records, comparable form
  int SheetRecords = 0;
};

ARCHIVESCAN ScanArchive(const std::string& path) {
  ARCHIVESCAN scan;
  CLIPREADER reader(path.c_str(), "", nullptr, 0);
  if (reader.Result != 1 || !reader.Source || !reader.Source->IsOpen()) {
    scan.Fault = "the backup cannot be read";
    return scan;
  }
  RECFILE& file = *reader.Source;
  const long long size = file.GetSize();
  file.Seek(0);
  char line[kRecfileNameSize * 2];
  file.ReadLine(line, sizeof line);
  scan.Job = line;
  if (scan.Job.empty() || !JobCodeFault(scan.Job).empty()) {
    scan.Fault = "its job code '" + scan.Job + "' cannot name a project";
    return scan;
  }
  int type = 0;
  for (;;) {
    const int got = ReadType(file, type);
    if (got == 0) break;
    if (got < 0) {
      scan.Fault = "it holds a record of no known type";
      return scan;
    }
    if (type == 0) {
      char count[40];
      file.ReadField(count, sizeof count);
      long long lines = 0;
      file.ReadLine(line, sizeof line);
      const std::string name = line;
      // Every line of the body takes at least its line feed.
      if (!ParseCount(count, 1, size + 1, lines)) {
        scan.Fault = "the record of '" + name + "' has a line count beyond the backup's size";
        return scan;
      }
      if (!SafeRecordPath(name)) {
        scan.Fault = "the record path '" + name + "' leads outside the project folder";
        return scan;
      }
      for (long long i = 0; i < lines; ++i) {
        int c;
        while ((c = file.ReadChar()) >= 0 && c != '\n') {
        }
        if (c < 0) {
          scan.Fault = "the record of '" + name + "' is cut short";
          return scan;
        }
      }
      scan.PlainFiles.insert(Comparable(name));
      continue;
    }
    if (!IsSheetType(type)) {
      scan.Fault = "it holds a record of type " + std::to_string(type) + ", which is not known";
      return scan;
    }
    file.ReadLine(line, sizeof line);
    long long number = 0;
    if (!ParseCount(line, 0, kMaxSection, number) || (type == 2 && number < 1)) {
      scan.Fault = "a worksheet record names no section of a project";
      return scan;
    }
    std::string fault = SkipCheckedBlock(reader, 0);
    if (!fault.empty()) {
      scan.Fault = fault;
      return scan;
    }
    ++scan.SheetRecords;
  }
  return scan;
}

void DeleteJobList(const std::string& dataFolder) {
  const std::string list = dataFolder + "Tolvane.jc";
  if (plat::Exists(list) && !plat::DeleteFile(list)) Services().Inform("Sorry - it is in use!");
}

// Opens the restored project, then closes it again: the proof that it
// opens. 1 when it opened.
int ProveOpens(const std::string& job) {
  if (!OpenProjectCode(job, 0)) return 0;
  const int slot = FindOpenProject(job.c_str());
  if (slot >= 0) CloseProject(OpenProjects[slot], 1);
  return 1;
}

void ReportNotOpened(const std::string& job) {
  Services().ShowError("Restoration Unsuccessful,Project '" + job + "' could not be opened");
}

int RestoreFolderBackup(const std::string& chosenFolder, const std::string& job) {
  const std::string data = WithSeparator(ProjectHost().DataFolder());
  if (job.empty() || !JobCodeFault(job).empty()) {
    Services().ShowError("Restoration Unsuccessful,'" + job + "' cannot name a project");
    return 0;
  }
  if (ProjectExists(data, job)) {
    Services().Inform("Project '" + job + "' exists,Remove it then try again");
    return 0;
  }
  Services().StatusLine(1, "Restoring '" + job + "'");
  std::string parent, name;
  SplitLast(WithoutSeparator(chosenFolder), parent, name);
  if (name.empty() || !plat::Exists(WithSeparator(chosenFolder) + job + ".CONTROL")) {
    Services().ShowError("Restoration Unsuccessful,'" + WithoutSeparator(chosenFolder) + "' holds no project '" +
                         job + "'");
    ShowReady();
    return 0;
  }
  // Copied into a scratch folder first, so an unrelated folder of the same
  // name in the data folder is never merged into, then renamed whole.
  const std::string scratchName = job + ".Dir.restoring";
  if (plat::Exists(data + scratchName)) RemoveFolderTree(scratchName.c_str(), data.c_str());
  if (!plat::CreateFolder(data + scratchName) ||
      !CopyFolderTree(name.c_str(), parent.c_str(), (data + scratchName).c_str(), "", "", "")) {
    RemoveFolderTree(scratchName.c_str(), data.c_str());
    Services().ShowError("Restoration Unsuccessful");
    ShowReady();
    return 0;
  }
  const std::string copied = data + scratchName + "\\" + name;
  const std::string target = data + job + ".Dir";
  const bool renamed = !plat::Exists(target) && plat::RenameFile(copied, target);
  RemoveFolderTree(scratchName.c_str(), data.c_str());
  if (!renamed) {
    Services().ShowError("Restoration Unsuccessful,The copy could not be renamed to '" + job + ".Dir'");
    ShowReady();
    return 0;
  }
  DeleteJobList(data);
  if (!ProveOpens(job)) {
    ReportNotOpened(job);
    ShowReady();
    return 0;
  }
  Services().Inform("Restore Successful");
  ShowReady();
  return 1;
}

// Applies the archive's records. 1 when every record went in.
class ARCHIVERESTORE {
 public:
  ARCHIVERESTORE(const std::string& archive, const ARCHIVESCAN& scan, const std::string& data)
      : Archive(archive), Scan(scan), Data(data), Folder(data + scan.Job + ".Dir\\"),
        Stream(archive.c_str(), "", nullptr, 0) {}

  int Run() {
    if (Stream.Result != 1 || !Stream.Source) {
      Fail("the backup cannot be read");
      return 0;
    }
    RECFILE& file = *Stream.Source;
    file.Seek(0);
    char line[kRecfileNameSize * 2];
    file.ReadLine(line, sizeof line);
    int type = 0;
    while (!Stopped && ReadType(file, type) == 1) {
      if (type == 0) {
        char name[kRecfileNameSize];
        if (!file.RestoreBackupFileRecord(Folder.c_str(), name, sizeof name))
          Fail(std::string("'") + name + "' could not be written");
        else
          Services().StatusLine(4, name);
        continue;
      }
      file.ReadLine(line, sizeof line);
      const int number = plat::ParseIntC(line);
      // A sheet whose data file comes as an exact copy needs no import.
      if (Scan.PlainFiles.count(Comparable(SheetFileOf(Scan.Job, type, number)))) {
        if (!Stream.SkipBlock(0)) Fail("a worksheet block could not be read");
        continue;
      }
      if (!OpenRestored()) {
        Stopped = 1;
        break;
      }
      ApplySheet(type, number);
    }
    if (Opened) {
      const int slot = FindOpenProject(Scan.Job.c_str());
      if (slot >= 0) CloseProject(OpenProjects[slot], 1);
    }
    return Failures == 0 && !Stopped;
  }

  // The project is opened (not from the menu) when the first worksheet
  // record needs it; its password and in-use checks apply.
  int OpenRestored() {
    if (Opened) return 1;
    Services().EndWait();
    const int ok = OpenProjectCode(Scan.Job, 0);
    Services().StatusLine(1, "Restoring Project '" + Scan.Job + "'");
    Services().BeginWait();
    if (!ok) {
      ReportNotOpened(Scan.Job);
      ++Failures;
      return 0;
    }
    Opened = 1;
    return 1;
  }

  void ApplySheet(int type, int number) {
    const int slot = FindOpenProject(Scan.Job.c_str());
    PROJECT* project = slot >= 0 ? OpenProjects[slot] : nullptr;
    if (!project) {
      Fail("the restored project is no longer open");
      Stopped = 1;
      return;
    }
    std::unique_ptr<EWS> section;
    WS* sheet = nullptr;
    if (type == 2) {
      section = std::make_unique<EWS>(project, -1, number);
      sheet = section.get();
      Services().StatusLine(4, "Estimate Section " + std::to_string(number));
    } else {
      sheet = type == 5 ? static_cast<WS*>(project->OwnResources)
              : type == 16 ? static_cast<WS*>(project->AlternateSectionList.get())
                           : static_cast<WS*>(project->SectionList.get());
      if (sheet) Services().StatusLine(4, sheet->Title);
    }
    RECFILE& file = *Stream.Source;
    const int32_t start = file.Tell();
    int imported = 0;
    int32_t end = start;
    if (sheet && !sheet->ParmsFailed) {
      CLIPREADER wizard(Archive.c_str(), "", sheet, 0);
      wizard.RecalcEachRecord = 0;
      if (wizard.Result == 1 && wizard.Source) {
        wizard.Source->Seek(start);
        imported = sheet->ImportFromSpec(&wizard, &wizard, 0);
        end = wizard.Source->Tell();
      }
    }
    if (imported == 1) {
      file.Seek(end);
      return;
    }
    // Not taken: the block is passed over so the records after it still go in.
    file.Seek(start);
    Stream.Line.clear();
    if (!Stream.SkipBlock(0)) Stopped = 1;
    Fail(type == 2 ? "Estimate Section " + std::to_string(number) + " could not be restored"
                   : std::string("'") + (sheet ? sheet->Title : "worksheet") + "' could not be restored");
  }

  void Fail(const std::string& what) {
    if (++Failures <= kReportedFailures) Services().ShowError("Restoration Unsuccessful," + what);
  }

  std::string Archive;
  const ARCHIVESCAN& Scan;
  std::string Data, Folder;
  CLIPREADER Stream;
  int Opened = 0, Failures = 0, Stopped = 0;
};

int RestoreArchive(const std::string& archive) {
  const std::string data = WithSeparator(ProjectHost().DataFolder());
  std::string job;
  {
    RECFILE file;
    if (!file.Open(archive.c_str(), RF_READ)) {
      Services().ShowError("Restoration Unsuccessful,the backup cannot be read");
      return 0;
    }
    char line[kRecfileNameSize * 2];
    file.ReadLine(line, sizeof line);
    job = line;
  }
  Services().StatusLine(1, "Restoring Project '" + job + "'");
  if (!job.empty() && JobCodeFault(job).empty() && ProjectExists(data, job)) {
    Services().Inform("Project '" + job + "' exists,Remove it then try again");
    return 0;
  }
  // Outside input: checked whole before a byte of it is written.
  const ARCHIVESCAN scan = ScanArchive(archive);
  if (!scan.Fault.empty()) {
    Services().ShowError("Restoration Unsuccessful,The backup cannot be restored:," + scan.Fault);
    ShowReady();
    return 0;
  }
  if (plat::Exists(data + scan.Job + ".Dir")) {
    Services().Inform("Project '" + scan.Job + "' exists,Remove it then try again");
    return 0;
  }
  Services().BeginWait();
  Services().StatusLine(1, "Restoring '" + scan.Job + "'");
  if (!plat::CreateFolder(data + scan.Job + ".Dir")) {
    Services().EndWait();
    Services().ShowError("Restoration Unsuccessful,The folder of '" + scan.Job + "' cannot be made");
    ShowReady();
    return 0;
  }
  int ok;
  int opened;
  {
    ARCHIVERESTORE restore(archive, scan, data);
    ok = restore.Run();
    opened = restore.Opened;
  }
  DeleteJobList(data);
  Services().EndWait();
  // A project archive is proven by opening what was restored; an archive of
  // plain files only is not a whole project.
  if (ok && scan.SheetRecords > 0 && !opened && !ProveOpens(scan.Job)) {
    ReportNotOpened(scan.Job);
    ok = 0;
  }
  if (ok) Services().Inform("Restore Successful");
  ShowReady();
  return ok;
}

}  // namespace

std::string CheckBackupArchive(const std::string& archivePath, std::string* job) {
  ARCHIVESCAN scan = ScanArchive(archivePath);
  if (job) *job = scan.Job;
  return scan.Fault;
}

int RestoreProjectFrom(const std::string& chosenPath) {
  if (chosenPath.empty()) return 0;
  std::string folder, name;
  SplitLast(chosenPath, folder, name);
  const size_t point = name.find('.');
  const std::string base = name.substr(0, point);
  const std::string extension = point == std::string::npos ? "" : name.substr(point + 1);
  if (extension == "backup") return RestoreArchive(chosenPath);
  return RestoreFolderBackup(folder, base);
}

int RestoreProject() {
  const std::string chosen = BackupHost().AskOpenFileName("", BackupHost().RestoreFolder());
  if (chosen.empty()) return 0;
  return RestoreProjectFrom(chosen);
}
