// CSV print files: lazy creation, quoting and the safe file name.
#include "print/csv_print_file.h"

#include <cstring>

#include "platform/files.h"

CSVPRINTFILE::CSVPRINTFILE(std::string p) : path(std::move(p)) {}

CSVPRINTFILE::~CSVPRINTFILE() { Close(1); }

int CSVPRINTFILE::Close(int keep) {
  if (!file) return 0;
  if (keep && !pending.empty()) std::fwrite(pending.data(), 1, pending.size(), file);
  pending.clear();
  bool written = std::ferror(file) == 0;
  written = std::fclose(file) == 0 && written;
  file = nullptr;
  failed = 1;  // nothing more goes to this file
  // A file that could not be written whole does not replace an earlier one.
  if (!keep || !written || !plat::RenameFile(tempPath, path)) {
    plat::DeleteFile(tempPath);
    return 0;
  }
  return 1;
}

int CSVPRINTFILE::Ensure() {
  if (file) return 1;
  if (failed) return 0;
  // The folder may exist already (under any letter case).
  size_t slash = path.find_last_of('/');
  std::string folder = slash != std::string::npos ? path.substr(0, slash) : std::string(".");
  plat::CreateFolder(folder);
  file = plat::CreateTempFile(folder, &tempPath);
  if (!file) failed = 1;  // the run goes on without a CSV file
  return file ? 1 : 0;
}

void CSVPRINTFILE::Put(const char* bytes, size_t n) {
  if (holding) {
    pending.append(bytes, n);
    return;
  }
  if (!Ensure()) return;
  if (!pending.empty()) {
    std::fwrite(pending.data(), 1, pending.size(), file);
    pending.clear();
  }
  std::fwrite(bytes, 1, n, file);
}

void CSVPRINTFILE::Field(const char* text, const char* after) {
  std::string out = "\"";
  for (const char* p = text; *p; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (c >= 1 && c <= 8) continue;
    if (c == '"') out.push_back('"');
    out.push_back(static_cast<char>(c));
  }
  out.push_back('"');
  out += after;
  Put(out.data(), out.size());
}

void CSVPRINTFILE::EndLine() { Put("\r\n", 2); }

std::string CsvPrintPath(const std::string& projectFolder, const std::string& name) {
  if (name.empty() || name == "." || name == ".." || name.size() > kCsvNameSize) return "";
  for (char c : name) {
    if (c == '/' || c == '\\' || c == ':' || static_cast<unsigned char>(c) < 32) return "";
  }
  if (name.find("..") != std::string::npos && name.find_first_not_of('.') == std::string::npos)
    return "";
  std::string folder = projectFolder;
  for (char& c : folder)
    if (c == '\\') c = '/';
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  std::string file = name;
  if (file.find(".csv") == std::string::npos) file += ".csv";
  return folder + "CSVPrintFiles/" + file;
}
