// Path and folder utilities on Windows-style program paths, built on the
// platform file layer.
#include "base/paths.h"

#include <cstring>
#include <string>
#include <vector>

#include "base/frame_hooks.h"
#include "base/strings.h"
#include "platform/files.h"

namespace {

// Splits and joins program paths, and copies, deletes, searches and lists files and folders
// through the platform layer. Both slashes are accepted as separators, and a backslash is what
// gets added. Split-off folders keep their closing separator, so a name can be appended directly.
// The tree functions recurse, yield to the user before each entry and stop at the first failure,
// leaving in place what was done so far. FindFile keeps its position in one shared search, which
// ListFiles uses too, so one search must be finished before another begins.
bool IsSep(char c) { return c == '\\' || c == '/'; }

// Empty text stays empty, so a missing folder does not turn into the root.
std::string WithBackslash(const char* folder) {
  std::string s(folder);
  if (!s.empty() && !IsSep(s.back())) s.push_back('\\');
  return s;
}

std::string Normalised(std::string s) {
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

// Every occurrence of oldText replaced by newText, letters compared in
// upper case, the replacement never searched again; no length limit.
std::string ReplaceNoCase(const std::string& text, const std::string& oldText, const std::string& newText) {
  // An empty search text would match at the same place for ever.
  if (oldText.empty()) return text;
  // Matches are looked up in the upper-case copy but cut out of the original, so the rest keeps
  // its case. The positions serve both strings, which must therefore be equally long.
  std::string upperText = UpperText(text), upperOld = UpperText(oldText);
  std::string out;
  size_t from = 0;
  for (;;) {
    size_t at = upperText.find(upperOld, from);
    if (at == std::string::npos) break;
    out.append(text, from, at - from);
    out += newText;
    from = at + oldText.size();
  }
  out.append(text, from, std::string::npos);
  return out;
}

// The copy's name: oldText replaced by newText before the last dot.
std::string CopyName(const std::string& name, const char* newText, const char* oldText) {
  // Without an old text the name stays as it is. The last dot and what follows it are not changed:
  // replacing "A" by "B" turns "A1.A" into "B1.A".
  if (!oldText || !*oldText) return name;
  size_t dot = name.rfind('.');
  std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
  return ReplaceNoCase(stem, oldText, newText ? newText : "") + ext;
}

// Creates the folder and any missing folders above it.
bool CreateFolders(const std::string& folder) {
  if (plat::IsFolder(folder)) return true;
  // Creates the part before each separator: "C:\a\b\" is tried as "C:", "C:\a" and "C:\a\b".
  // Starting at 1 and testing the character before skips a leading separator and doubled ones.
  for (size_t i = 1; i < folder.size(); ++i)
    if (IsSep(folder[i]) && !IsSep(folder[i - 1])) {
      std::string upper = folder.substr(0, i);
      if (!plat::IsFolder(upper)) plat::CreateFolder(upper);
    }
  // The result of a single creation is not looked at; the test after it decides, so a folder that
  // someone else made meanwhile counts as success.
  plat::CreateFolder(folder);
  return plat::IsFolder(folder);
}

// Copies the closing null too and knows no capacity, so dst must have room for the whole text.
void CopyOut(char* dst, const std::string& s) { std::memmove(dst, s.c_str(), s.size() + 1); }

// The shared search of FindFile.
struct SharedSearch {
  std::vector<plat::FolderEntry> entries;
  // Position of the name last returned; equal to entries.size() once the search has run out.
  size_t index = 0;
  bool open = false;
  char result[kPathSize] = {};
};

SharedSearch& Search() {
  static SharedSearch s;
  return s;
}

// Cuts the name to fit and returns the shared buffer, so the text lasts only until the next result
// is set.
const char* SetResult(const std::string& name) {
  SharedSearch& s = Search();
  size_t n = std::min(name.size(), sizeof s.result - 1);
  std::memcpy(s.result, name.data(), n);
  s.result[n] = '\0';
  return s.result;
}

// Splits folder + pattern at its last separator into the folder searched
// and the name pattern.
void SplitSearch(const std::string& joined, std::string* folder, std::string* pattern) {
  size_t cut = joined.find_last_of("\\/");
  if (cut == std::string::npos) {
    folder->clear();
    *pattern = joined;
  } else {
    *folder = joined.substr(0, cut + 1);
    *pattern = joined.substr(cut + 1);
  }
}

}  // namespace

// The folder is written before path is read for the name, so path must not be the same string as
// folder.
void SplitPath(const std::string& path, std::string& folder, std::string& name) {
  const size_t cut = path.find_last_of("\\/");
  folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
  name = cut == std::string::npos ? path : path.substr(cut + 1);
}

// Works on copies, so path may share its memory with either buffer.
void SplitPath(const char* path, char* folder, char* name) {
  std::string f, n;
  SplitPath(std::string(path), f, n);
  CopyOut(folder, f);
  CopyOut(name, n);
}

char* SplitPathGetFolder(const char* path, char* folder, char* name) {
  SplitPath(path, folder, name);
  return folder;
}

// Returns a pointer into path itself; a path that ends in a separator gives empty text.
const char* ShortName(const char* path) {
  const char* name = path;
  for (const char* p = path; *p; p++)
    if (*p == '\\' || *p == '/') name = p + 1;
  return name;
}

void NormaliseSlashes(char* path) {
  for (char* p = path; *p; ++p)
    if (*p == '/') *p = '\\';
}

// Needs room for the text, the backslash and the null: a text of 3 characters is extended at
// capacity 5 and left alone at 4.
void AddBackslash(char* path, size_t capacity) {
  size_t n = std::strlen(path);
  if (n == 0 || IsSep(path[n - 1]) || n + 2 > capacity) return;
  path[n] = '\\';
  path[n + 1] = '\0';
}

void StripBackslash(char* path) {
  size_t n = std::strlen(path);
  if (n > 0 && IsSep(path[n - 1])) path[n - 1] = '\0';
}

int FileExists(const char* path) { return *path && plat::Exists(path) ? 1 : 0; }

int GetPathKind(const char* path) {
  switch (*path ? plat::GetPathKind(path) : plat::PathKind::kNone) {
    case plat::PathKind::kFolder: return 2;
    case plat::PathKind::kFile: return 1;
    default: return -1;
  }
}

// Mode 0 only asks for existence and answers 0 when the path is there, 1 when not. The other modes
// try to open the file and answer 1 on success; "r+b" neither creates nor empties it.
int FileAccess(const char* path, int mode) {
  if (mode == 0) return FileExists(path) ? 0 : 1;
  FILE* f = plat::OpenFile(path, mode == 4 ? "rb" : "r+b");
  if (!f) return 0;
  std::fclose(f);
  return 1;
}

// 0 means an empty file as well as one whose size cannot be had.
long long GetFileSize(const char* path) {
  uint64_t size = 0;
  if (!*path || !plat::GetFileSize(path, &size)) return 0;
  return static_cast<long long>(size);
}

// Returns 1 when done and 0 when not. A missing source also gives 1, so CopyFolderTree carries on
// when a file disappears between listing and copying.
int CopyFile(const char* name, const char* fromFolder, const char* newName, const char* toFolder) {
  // With one kind of slash, equal paths compare equal and the search for the last backslash below
  // finds the folder.
  const std::string source = Normalised(WithBackslash(fromFolder) + name);
  const std::string target = Normalised(WithBackslash(toFolder) + newName);
  if (source == target) return 0;
  if (!plat::Exists(source)) return 1;
  // Two names of one file: copying would empty the source.
  if (plat::SameFile(source, target)) return 0;
  // Writing the target in place would fail on a read-only file; the rename
  // below must not get round that.
  if (plat::IsReadOnly(target)) return 0;
  FILE* in = plat::OpenFile(source, "rb");
  if (!in) return 0;
  // The temporary file is made in the target's folder because a rename can replace a file in one
  // step only within one volume.
  std::string targetFolder = target.substr(0, target.find_last_of('\\') + 1);
  std::string temp;
  FILE* out = plat::CreateTempFile(targetFolder.empty() ? "." : targetFolder, &temp);
  if (!out) {
    std::fclose(in);
    return 0;
  }
  std::vector<char> block(kCopyBlockSize);
  bool ok = true;
  size_t got;
  while ((got = std::fread(block.data(), 1, block.size(), in)) > 0) {
    if (std::fwrite(block.data(), 1, got, out) != got) {
      ok = false;
      break;
    }
  }
  // fread returns 0 at the end and on an error alike; ferror tells them apart.
  if (std::ferror(in)) ok = false;
  std::fclose(in);
  // Buffered data may not be written until the close, so a failure here is a failed copy too.
  if (std::fclose(out) != 0) ok = false;
  // The finished copy replaces the target in one step, so a failed copy
  // never leaves a half-written file in place of a good one.
  if (!ok || !plat::RenameFile(temp, target)) {
    plat::DeleteFile(temp);
    return 0;
  }
  return 1;
}

int CopyFolderTree(const char* name, const char* fromParent, const char* toParent,
                   const char* newText, const char* oldText, const char* exclude) {
  const std::string copyName = CopyName(name, newText, oldText);
  const std::string source = WithBackslash(WithBackslash(fromParent).append(name).c_str());
  const std::string target = WithBackslash(WithBackslash(toParent).append(copyName).c_str());
  if (!plat::IsFolder(source)) return 0;
  if (!CreateFolders(target)) return 0;

  std::vector<plat::FolderEntry> all, entries;
  // The target exists by now, so one directly inside the source is in this list and has to be
  // skipped below.
  if (!plat::ListFolder(source, "*", &all)) return 0;
  for (auto& e : all)
    if (!(exclude && *exclude && FindInCommaList(e.name.c_str(), exclude))) entries.push_back(e);

  // Clears the status line on the way out, so that no "Copying" text is left standing.
  auto fail = [] {
    if (FrameHooks().MainWindowExists()) FrameHooks().ShowStatus("", 3);
    return 0;
  };
  for (const auto& e : entries) {
    FrameHooks().YieldToUser();
    const std::string entryCopy = CopyName(e.name, newText, oldText);
    const std::string entryPath = source + e.name;
    // Asked afresh, since the entry may have changed or gone since the listing.
    switch (plat::GetPathKind(entryPath)) {
      case plat::PathKind::kFile:
        if (FrameHooks().MainWindowExists())
          FrameHooks().ShowStatus(plat::FormatCString("Copying '%s'", e.name.c_str()).c_str(), 3);
        if (!CopyFile(e.name.c_str(), source.c_str(), entryCopy.c_str(), target.c_str())) return fail();
        break;
      case plat::PathKind::kFolder:
        // The target may lie inside the source; never copy it into itself.
        if (plat::SameFile(entryPath, target)) break;
        // The empty list means that exclude applies to the top folder's entries only.
        if (!CopyFolderTree(e.name.c_str(), source.c_str(), target.c_str(), newText, oldText, ""))
          return fail();
        break;
      case plat::PathKind::kNone:
        break;  // gone meanwhile
    }
  }
  if (FrameHooks().MainWindowExists()) FrameHooks().ShowStatus("", 3);
  return 1;
}

int DeleteFiles(const char* pattern, const char* folder) {
  std::string searchFolder, namePattern;
  // A folder given without its trailing backslash still means the folder,
  // never a prefix of names in its parent.
  SplitSearch(Normalised(WithBackslash(folder) + pattern), &searchFolder, &namePattern);
  if (namePattern.empty()) return 1;
  std::vector<plat::FolderEntry> matches;
  plat::ListFolder(searchFolder, namePattern, &matches);
  // Each match is tried once: a file that cannot be deleted ends the run
  // instead of being found again for ever.
  for (const auto& m : matches) {
    if (m.isFolder && !m.isLink) continue;  // only files are deleted
    FrameHooks().YieldToUser();
    if (!plat::DeleteFile(searchFolder + m.name)) return 0;
  }
  return 1;
}

// Works depth first, because a folder must be empty before it can be removed.
int RemoveFolderTree(const char* name, const char* parent) {
  const std::string path = WithBackslash(WithBackslash(parent).append(name).c_str());
  std::string bare = path;
  while (!bare.empty() && IsSep(bare.back())) bare.pop_back();
  // A path of nothing but separators ends up empty here and is refused.
  if (bare.empty() || !plat::IsFolder(bare)) return 0;
  std::vector<plat::FolderEntry> entries;
  if (!plat::ListFolder(path, "*", &entries)) return 0;
  for (const auto& e : entries) {
    FrameHooks().YieldToUser();
    // A link to a folder is deleted like a file and not entered, so the tree it points to is not
    // walked.
    if (e.isFolder && !e.isLink) {
      if (!RemoveFolderTree(e.name.c_str(), path.c_str())) return 0;
    } else if (!plat::DeleteFile(path + e.name)) {
      return 0;
    }
  }
  return plat::RemoveFolder(bare) ? 1 : 0;
}

// With next zero the whole folder is listed at once and the first name returned; otherwise the
// stored list is stepped through. Empty text means no more names.
const char* FindFile(const char* pattern, const char* folder, int next) {
  SharedSearch& s = Search();
  if (next) {
    // With three entries and index 2 the search is over; index moves to 3, so further calls keep
    // giving empty text.
    if (!s.open || s.index + 1 >= s.entries.size()) {
      s.index = s.entries.size();
      return SetResult("");
    }
    return SetResult(s.entries[++s.index].name);
  }
  std::string pat(pattern);
  if (!pat.empty() && pat.back() == '.') pat.pop_back();
  std::string searchFolder, namePattern;
  SplitSearch(std::string(folder) + pat, &searchFolder, &namePattern);
  s.entries.clear();
  s.index = 0;
  s.open = plat::ListFolder(searchFolder, namePattern, &s.entries);
  while (s.index < s.entries.size() && s.entries[s.index].name[0] == '.') ++s.index;
  if (!s.open || s.index >= s.entries.size()) return SetResult("");
  return SetResult(s.entries[s.index].name);
}

void CloseFindFile() {
  SharedSearch& s = Search();
  s.entries.clear();
  s.index = 0;
  s.open = false;
}

// Fills rows of stride characters and returns their number. With rows 10 at most nine names go in,
// and an empty row ends the table, which is how SortTextTable finds its length.
int ListFiles(char* table, int stride, const char* pattern, const char* folder,
              const char* removeText, int caseSensitive, int rows) {
  if (stride < 1 || rows < 1) return 0;
  const std::string searchFolder = WithBackslash(folder);
  int count = 0;
  // The last row is kept for the empty end row.
  for (const char* name = FindFile(pattern, searchFolder.c_str(), 0); *name && count < rows - 1;
       name = FindFile(pattern, searchFolder.c_str(), 1)) {
    // A stride of 13 takes names of up to 12 characters. A longer one is left out without using up
    // a row.
    if (std::strlen(name) + 1 > static_cast<size_t>(stride)) continue;  // no room for it
    char* row = table + static_cast<size_t>(count) * static_cast<size_t>(stride);
    std::memcpy(row, name, std::strlen(name) + 1);
    if (removeText && *removeText)
      ReplaceText("", removeText, row, caseSensitive, static_cast<size_t>(stride));
    ++count;
  }
  CloseFindFile();
  table[static_cast<size_t>(count) * static_cast<size_t>(stride)] = '\0';
  return count;
}

void SortTextTable(const char* table, char* sorted, int stride) {
  if (stride < 1) return;
  int count = 0;
  while (table[static_cast<size_t>(count) * static_cast<size_t>(stride)]) ++count;
  std::vector<int> index(static_cast<size_t>(count));
  // The index holds row numbers from 1 in sorted order: rows "b", "a" give 2, 1, so the first copy
  // reads from offset 1 * stride. The sorted table must be a separate one, as rows are still read
  // after others have been written.
  SortTable(table, stride, count, 0, index.data());
  for (int i = 0; i < count; ++i)
    std::memmove(sorted + static_cast<size_t>(i) * static_cast<size_t>(stride),
                 table + static_cast<size_t>(index[static_cast<size_t>(i)] - 1) * static_cast<size_t>(stride),
                 static_cast<size_t>(stride));
  sorted[static_cast<size_t>(count) * static_cast<size_t>(stride)] = '\0';
}
