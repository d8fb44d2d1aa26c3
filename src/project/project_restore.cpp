// Restoring a project from a folder backup or an archive.
#include "project/path_text.h"
#include "project/project_restore.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <vector>
#include <algorithm>
#include <string>

#include "base/paths.h"
#include "base/recfile.h"
#include "base/strings.h"
#include "platform/files.h"
#include "project/project.h"
#include "project/project_backup.h"
#include "project/project_host.h"
#include "project/project_maintain.h"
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

using pathtext::Comparable;
using pathtext::SplitLast;
using pathtext::Upper;
using pathtext::WithoutSeparator;
using pathtext::WithSeparator;

}  // namespace

int ArchivePathAllowed(const std::string& path) {
  if (path.empty() || path.size() >= static_cast<size_t>(kRecfileNameSize)) return 0;
  for (unsigned char c : path)
    if (c < 0x20 || c == 0x7f) return 0;
  // Rooted, or on a drive ("C:\x", "C:x"): a ':' anywhere else names no
  // other place here.
  if (path[0] == '\\' || path[0] == '/' || (path.size() >= 2 && path[1] == ':')) return 0;
  size_t start = 0;
  for (;;) {
    size_t end = path.find_first_of("\\/", start);
    const std::string part = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return 0;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return 1;
}

namespace {

// A text from the backup as a message shows it: a control byte, which a
// box would swallow or act on, is written out as \x and two hex digits.
std::string Visible(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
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

// The archive read in large blocks: lines as the import reader sees them
// (up to LF, one CR before it dropped), with the offset of every byte.
class ARCHIVEREADER {
 public:
  explicit ARCHIVEREADER(const std::string& path) : File(plat::OpenFile(path, "rb")) {}
  ~ARCHIVEREADER() {
    if (File) std::fclose(File);
  }
  ARCHIVEREADER(const ARCHIVEREADER&) = delete;
  ARCHIVEREADER& operator=(const ARCHIVEREADER&) = delete;
  bool IsOpen() const { return File != nullptr; }
  long long Offset() const { return Base + static_cast<long long>(Pos); }

  // 1 with a line; 0 at the end. A last line without its LF counts when
  // it is not empty, as the import reader counts it.
  int ReadLine(std::string& out) {
    out.clear();
    bool any = false;
    for (;;) {
      if (Pos == Size && !Fill()) break;
      any = true;
      const char* start = Buffer.data() + Pos;
      const void* lf = std::memchr(start, '\n', Size - Pos);
      const size_t n = lf ? static_cast<size_t>(static_cast<const char*>(lf) - start) : Size - Pos;
      if (out.size() < CLIPREADER::kLineLimit) out.append(start, std::min(n, CLIPREADER::kLineLimit - out.size()));
      Pos += n;
      if (lf) {
        ++Pos;
        if (!out.empty() && out.back() == '\r') out.pop_back();
        return 1;
      }
    }
    if (!out.empty() && out.back() == '\r') out.pop_back();
    return any && !out.empty() ? 1 : 0;
  }
  // Passes n LF-ended runs; 0 when the file ends first.
  int SkipRuns(long long n) {
    while (n > 0) {
      if (Pos == Size && !Fill()) return 0;
      const char* start = Buffer.data() + Pos;
      const void* lf = std::memchr(start, '\n', Size - Pos);
      if (!lf) {
        Pos = Size;
        continue;
      }
      Pos += static_cast<size_t>(static_cast<const char*>(lf) - start) + 1;
      --n;
    }
    return 1;
  }

 private:
  int Fill() {
    if (!File) return 0;
    Base += static_cast<long long>(Size);
    Pos = Size = 0;
    Buffer.resize(1 << 20);
    Size = std::fread(Buffer.data(), 1, Buffer.size(), File);
    return Size > 0;
  }
  FILE* File = nullptr;
  std::vector<char> Buffer;
  size_t Pos = 0, Size = 0;
  long long Base = 0;
};

// The chain links of a row line, counted as the import reader splits its
// fields: each opens one nested block after the row.
int NestedBlocks(const std::string& line) {
  int nested = 0;
  bool quoted = false;
  size_t kept = 0;  // characters of the current field, quotes left out
  char first = 0;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c == ',' && !quoted) {
      kept = 0;
      continue;
    }
    if (kept == 0) first = c;
    else if (kept == 1 && first == cells::kLinkMark && c >= '0' && c <= '9') ++nested;
    ++kept;
  }
  return nested;
}

// One worksheet block passed over: its header line, then its rows with the
// nested blocks their chain links announce.
std::string SkipCheckedBlock(ARCHIVEREADER& reader, int depth) {
  if (depth > kMaxBlockDepth) return "its workup sheets nest too deep";
  std::string line;
  if (!reader.ReadLine(line)) return "a worksheet block is cut short";
  const std::string count = line.substr(0, line.find(','));
  long long rows = 0;
  if (!ParseCount(count.c_str(), 0, WS::kMaxRecords, rows)) return "a worksheet block holds too many rows";
  for (long long k = 0; k < rows; ++k) {
    if (!reader.ReadLine(line)) return "a worksheet block is cut short";
    const int nested = NestedBlocks(line);
    for (int m = 0; m < nested; ++m) {
      std::string fault = SkipCheckedBlock(reader, depth + 1);
      if (!fault.empty()) return fault;
    }
  }
  return "";
}

// One record of the archive as the check found it.
struct ARCHIVERECORD {
  int Type = 0;
  int Number = 0;         // the section of a type-2 record
  std::string Path;       // a plain record's path
  long long Start = 0;    // a plain record's first byte, or a block's header line
  long long End = 0;      // just after the record
};

// What a check of the whole archive found.
struct ARCHIVESCAN {
  std::string Job;
  std::string Fault;                // "" when the archive can be restored
  std::vector<ARCHIVERECORD> Records;
  std::set<std::string> PlainFiles; // paths of the plain records, comparable form
  int SheetRecords = 0;
};

ARCHIVESCAN ScanArchive(const std::string& path) {
  ARCHIVESCAN scan;
  ARCHIVEREADER reader(path);
  uint64_t size = 0;
  if (!reader.IsOpen() || !plat::GetFileSize(path, &size)) {
    scan.Fault = "the backup cannot be read";
    return scan;
  }
  std::string line;
  reader.ReadLine(line);
  scan.Job = line.substr(0, std::min<size_t>(line.size(), 255));
  if (scan.Job.empty() || !JobCodeFault(scan.Job).empty()) {
    scan.Fault = "its job code '" + Visible(scan.Job) + "' cannot name a project";
    return scan;
  }
  while (reader.ReadLine(line)) {
    if (line.empty()) continue;  // a blank line between records carries nothing
    const size_t comma = line.find(',');
    long long type = 0;
    if (comma == std::string::npos || !ParseCount(line.substr(0, comma).c_str(), 0, 1000000, type)) {
      scan.Fault = "it holds a record of no known type";
      return scan;
    }
    const std::string rest = line.substr(comma + 1);
    ARCHIVERECORD record;
    record.Type = static_cast<int>(type);
    if (type == 0) {
      const size_t cut = rest.find(',');
      record.Path = cut == std::string::npos ? "" : rest.substr(cut + 1);
      long long lines = 0;
      // Every line of the body takes at least its line feed.
      if (cut == std::string::npos ||
          !ParseCount(rest.substr(0, cut).c_str(), 1, static_cast<long long>(size) + 1, lines)) {
        scan.Fault = "the record of '" + Visible(record.Path) + "' has a line count beyond the backup's size";
        return scan;
      }
      if (!ArchivePathAllowed(record.Path)) {
        scan.Fault = "the record path '" + Visible(record.Path) + "' leads outside the project folder";
        return scan;
      }
      record.Start = reader.Offset();
      if (!reader.SkipRuns(lines)) {
        scan.Fault = "the record of '" + Visible(record.Path) + "' is cut short";
        return scan;
      }
      record.End = reader.Offset();
      scan.PlainFiles.insert(Comparable(record.Path));
      scan.Records.push_back(record);
      continue;
    }
    if (!IsSheetType(record.Type)) {
      scan.Fault = "it holds a record of type " + std::to_string(type) + ", which is not known";
      return scan;
    }
    long long number = 0;
    if (!ParseCount(rest.c_str(), 0, kMaxSection, number) || (type == 2 && number < 1)) {
      scan.Fault = "a worksheet record names no section of a project";
      return scan;
    }
    record.Number = static_cast<int>(number);
    record.Start = reader.Offset();
    std::string fault = SkipCheckedBlock(reader, 0);
    if (!fault.empty()) {
      scan.Fault = fault;
      return scan;
    }
    record.End = reader.Offset();
    scan.Records.push_back(record);
    ++scan.SheetRecords;
  }
  return scan;
}

// Writes bytes [start, end) of the archive as folder + path; sub-folders
// are made as needed. The folder is the restore's own, new and empty, so
// the file is written in place (a failed one is removed again, and the
// failure said by the caller).
int WritePlainFile(FILE* archive, long long start, long long end, const std::string& folder,
                   const std::string& path) {
  const std::string target = folder + path;
  const size_t last = target.find_last_of("\\/");
  const std::string targetFolder = target.substr(0, last + 1);
  for (size_t i = folder.size(); i < targetFolder.size(); ++i)
    if (targetFolder[i] == '\\' || targetFolder[i] == '/')
      if (!plat::IsFolder(targetFolder.substr(0, i))) plat::CreateFolder(targetFolder.substr(0, i));
  FILE* out = plat::OpenFile(target, "wb");
  if (!out) return 0;
  bool ok = fseeko(archive, static_cast<off_t>(start), SEEK_SET) == 0;
  std::vector<char> block(1 << 16);
  long long left = end - start;
  while (ok && left > 0) {
    const size_t want = static_cast<size_t>(std::min<long long>(left, static_cast<long long>(block.size())));
    const size_t got = std::fread(block.data(), 1, want, archive);
    ok = got == want && std::fwrite(block.data(), 1, got, out) == got;
    left -= static_cast<long long>(got);
  }
  ok = (std::fclose(out) == 0) && ok;
  if (!ok) plat::DeleteFile(target);
  return ok ? 1 : 0;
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
    Services().ShowError("Restoration Unsuccessful,'" + Visible(job) + "' cannot name a project");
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
    Services().ShowError("Restoration Unsuccessful,'" + plat::HostPath(WithoutSeparator(chosenFolder)) + "' holds no project '" +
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
  DeleteJobListFile();
  if (!ProveOpens(job)) {
    ReportNotOpened(job);
    ShowReady();
    return 0;
  }
  Services().Inform("Restore Successful");
  ShowReady();
  return 1;
}

// Applies the records the check listed. 1 when every record went in.
class ARCHIVERESTORE {
 public:
  ARCHIVERESTORE(const std::string& archive, const ARCHIVESCAN& scan, const std::string& data)
      : Archive(archive), Scan(scan), Folder(data + scan.Job + ".Dir\\") {}

  int Run() {
    FILE* file = plat::OpenFile(Archive, "rb");
    if (!file) {
      Fail("the backup cannot be read");
      return 0;
    }
    for (const ARCHIVERECORD& record : Scan.Records) {
      if (Stopped) break;
      if (record.Type == 0) {
        Services().StatusLine(4, record.Path);
        // The body ends with the record's separating line feed.
        const long long end = record.End > record.Start ? record.End - 1 : record.Start;
        if (!WritePlainFile(file, record.Start, end, Folder, record.Path))
          Fail("'" + record.Path + "' could not be written");
        continue;
      }
      // A sheet whose data file comes as an exact copy needs no import.
      if (Scan.PlainFiles.count(Comparable(SheetFileOf(Scan.Job, record.Type, record.Number)))) continue;
      if (!OpenRestored()) {
        Stopped = 1;
        break;
      }
      ApplySheet(record);
    }
    std::fclose(file);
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

  void ApplySheet(const ARCHIVERECORD& record) {
    const int slot = FindOpenProject(Scan.Job.c_str());
    PROJECT* project = slot >= 0 ? OpenProjects[slot] : nullptr;
    if (!project) {
      Fail("the restored project is no longer open");
      Stopped = 1;
      return;
    }
    std::unique_ptr<EWS> section;
    WS* sheet = nullptr;
    if (record.Type == 2) {
      section = std::make_unique<EWS>(project, -1, record.Number);
      sheet = section.get();
      Services().StatusLine(4, "Estimate Section " + std::to_string(record.Number));
    } else {
      sheet = record.Type == 5    ? static_cast<WS*>(project->OwnResources)
              : record.Type == 16 ? static_cast<WS*>(project->AlternateSectionList.get())
                                  : static_cast<WS*>(project->SectionList.get());
      if (sheet) Services().StatusLine(4, sheet->Title);
    }
    int imported = 0;
    if (sheet && !sheet->ParmsFailed) {
      CLIPREADER wizard(Archive.c_str(), "", sheet, 0);
      wizard.RecalcEachRecord = 0;
      if (wizard.Result == 1 && wizard.Source) {
        wizard.Source->Seek(static_cast<int32_t>(record.Start));
        imported = sheet->ImportFromSpec(&wizard, &wizard, 0);
        // The import must have read exactly the block the check found.
        if (imported == 1 && wizard.Source->Tell() != record.End) imported = 0;
      }
    }
    if (imported != 1)
      Fail(record.Type == 2 ? "Estimate Section " + std::to_string(record.Number) + " could not be restored"
                            : std::string("'") + (sheet ? sheet->Title : "worksheet") + "' could not be restored");
  }

  void Fail(const std::string& what) {
    if (++Failures <= kReportedFailures) Services().ShowError("Restoration Unsuccessful," + what);
  }

  std::string Archive;
  const ARCHIVESCAN& Scan;
  std::string Folder;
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
  DeleteJobListFile();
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
