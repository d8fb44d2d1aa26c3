// PDF read-back for tests through poppler's command-line tools.
#include "support/pdf_reader.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Each PDF query here starts a poppler tool, collects its standard output through a pipe and picks
// the answer out of that text. RunAndCapture does the running; the other functions choose the tool
// and arguments and parse what comes back. No result is kept between calls, so each question runs
// its tool again.
extern char** environ;

namespace testsupport {

std::string RunAndCapture(const std::string& program, const std::vector<std::string>& args, int* exitCode) {
  if (exitCode) *exitCode = -1;
  int fds[2];
  if (pipe(fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's copy of the write end must go before the reading starts: while it stayed open,
  // read would never report end of file and the loop would hang.
  close(fds[1]);
  std::string out;
  if (rc == 0) {
    char buf[4096];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    int status = 0;
    // Waiting comes after the pipe is drained, because a child with more output than the pipe
    // holds would block and never exit. A child ended by a signal leaves *exitCode at -1.
    waitpid(pid, &status, 0);
    if (exitCode && WIFEXITED(status)) *exitCode = WEXITSTATUS(status);
  }
  close(fds[0]);
  return out;
}

std::string PdfText(const std::string& path) {
  return RunAndCapture("/usr/bin/pdftotext", {"-layout", "-enc", "UTF-8", path, "-"});
}

std::string PdfPageText(const std::string& path, int page) {
  std::string p = std::to_string(page);
  return RunAndCapture("/usr/bin/pdftotext", {"-layout", "-enc", "UTF-8", "-f", p, "-l", p, path, "-"});
}

bool ReadPdfInfo(const std::string& path, PdfInfo* info) {
  int code = -1;
  std::string out = RunAndCapture("/usr/bin/pdfinfo", {path}, &code);
  // On failure *info is left untouched.
  if (code != 0) return false;
  *info = PdfInfo{};
  size_t pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    if (end == std::string::npos) end = out.size();
    std::string line = out.substr(pos, end - pos);
    pos = end + 1;
    if (line.rfind("Pages:", 0) == 0) info->pages = std::atoi(line.c_str() + 6);
    // The offset skips the label's ten characters, so "Page size: 595 x 842 pts" gives 595 and
    // 842.
    if (line.rfind("Page size:", 0) == 0) std::sscanf(line.c_str() + 10, " %lf x %lf", &info->widthPt, &info->heightPt);
    if (line.rfind("Page rot:", 0) == 0) info->rotation = std::atoi(line.c_str() + 9);
    if (line.rfind("Title:", 0) == 0) {
      size_t s = line.find_first_not_of(' ', 6);
      info->title = s == std::string::npos ? "" : line.substr(s);
    }
  }
  return true;
}

bool FindWord(const std::string& path, int page, const std::string& word, WordBox* box) {
  std::string p = std::to_string(page);
  std::string out = RunAndCapture("/usr/bin/pdftotext", {"-bbox", "-f", p, "-l", p, path, "-"});
  // Including the > and the closing tag matches whole words only: "total" does not match
  // "subtotal". The first match in the output wins.
  std::string needle = ">" + word + "</word>";
  size_t at = out.find(needle);
  if (at == std::string::npos) return false;
  size_t start = out.rfind("<word", at);
  if (start == std::string::npos) return false;
  std::string tag = out.substr(start, at - start);
  return std::sscanf(tag.c_str(), "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &box->xMin, &box->yMin,
                     &box->xMax, &box->yMax) == 4;
}

}  // namespace testsupport
