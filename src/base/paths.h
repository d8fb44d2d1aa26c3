// Path and folder utilities on the program's Windows-style paths
// (backslash separators, folders with a trailing backslash): splitting and
// normalising, existence tests, the plain file copy, copying, emptying and
// removing folder trees, deleting by pattern, and the shared folder search.
// All of it stands on the platform file layer, so names are found whatever
// their case and either separator is accepted.
#pragma once

#include <string>
#include <cstddef>

constexpr int kPathSize = 256;  // paths of at most 255 characters
constexpr int kCopyBlockSize = 10240;

// Splits at the last backslash: the folder keeps it, the name is the rest.
// folder and name need room for the path; folder may be the path itself.
void SplitPath(const char* path, char* folder, char* name);
// The same split into strings, for paths of any length.
void SplitPath(const std::string& path, std::string& folder, std::string& name);
char* SplitPathGetFolder(const char* path, char* folder, char* name);
// The name after the last separator, "\\" or "/"; points into path.
const char* ShortName(const char* path);

void NormaliseSlashes(char* path);  // "/" becomes "\"
// Appends a backslash unless empty or already there. capacity bounds it.
void AddBackslash(char* path, size_t capacity = kPathSize);
void StripBackslash(char* path);  // one trailing backslash

int FileExists(const char* path);   // 1 file or folder, else 0
int GetPathKind(const char* path);  // -1 none, 1 file, 2 folder
// Mode 0: 0 when the path exists, 1 when not. Mode 4: 1 when it opens for
// reading. Other modes: 1 when it opens for update.
int FileAccess(const char* path, int mode);
long long GetFileSize(const char* path);  // 0 when unknown

// Copies folder\name to toFolder\newName byte for byte. 0 when both are
// the same file (by name or by identity) or on any error; 1 when done, and
// also when the source does not exist (nothing copied). The target is
// written under a temporary name and renamed into place, so a failed copy
// leaves an existing target as it was. A read-only target is not replaced.
int CopyFile(const char* name, const char* fromFolder, const char* newName, const char* toFolder);

// Copies fromParent\name with all its files and sub-folders into
// toParent\copy-name (created when missing). With oldText not empty, every
// name has oldText replaced by newText (case ignored) before its last dot.
// Top-level entries named in the comma list exclude are skipped. Shows
// "Copying '%s'" on status line 3 while a main window exists. 1 done, 0
// failed (what was copied stays).
int CopyFolderTree(const char* name, const char* fromParent, const char* toParent,
                   const char* newText, const char* oldText, const char* exclude);

// Deletes every file of folder matching pattern (which may carry a
// sub-folder). Returns 1 when every match was deleted, 0 when one could
// not be (it stops there).
int DeleteFiles(const char* pattern, const char* folder);

// Deletes everything inside parent\name at every depth, then the folder.
// Non-zero when the folder was removed; stops at the first entry that
// cannot be removed.
int RemoveFolderTree(const char* name, const char* parent);

// The shared search: first (next 0) or next (next 1) entry name of
// folder + pattern, files and folders alike; "" when there is none. The
// result stays valid until the next call. Entries whose names begin with
// a dot are skipped at the start.
const char* FindFile(const char* pattern, const char* folder, int next);
void CloseFindFile();

// Fills table (rows of stride bytes, at most rows of them, the last one
// kept for the empty end row) with the names of folder's entries matching
// pattern in listing order, each without every occurrence of removeText.
// Returns the number of names listed.
int ListFiles(char* table, int stride, const char* pattern, const char* folder,
              const char* removeText, int caseSensitive, int rows);
// Sorts the rows of a table ended by an empty row into sorted, ascending by
// byte comparison.
void SortTextTable(const char* table, char* sorted, int stride);
