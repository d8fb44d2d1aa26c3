// A printed document's PDF and its delivery to a file or a CUPS queue; see
// print_output.h.
#include "platform/print_output.h"

#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"

namespace plat {
namespace {

// A new empty file beside `near` (or in the temporary folder when `near` is
// empty) that the PDF is written to before it is delivered.
std::string MakeTempFile(const std::string& near, std::string* error) {
  std::string tmpl;
  if (near.empty()) {
    const char* dir = std::getenv("TMPDIR");
    tmpl = std::string(dir && *dir ? dir : "/tmp") + "/brondel-print-XXXXXX";
  } else {
    tmpl = near + ".XXXXXX";
  }
  std::string buf = tmpl;
  int fd = mkstemp(buf.data());
  if (fd < 0) {
    *error = "Cannot write " + (near.empty() ? tmpl : near) + ": " + std::strerror(errno);
    return {};
  }
  close(fd);
  return buf;
}

}  // namespace

std::string PrintFileHostPath(const std::string& programPath) { return HostPath(programPath); }

PrintOutput::~PrintOutput() { Abort(); }

bool PrintOutput::Begin(const PrintSettings& settings, const std::string& documentName) {
  Abort();
  settings_ = settings;
  title_ = documentName;
  error_.clear();
  jobId_ = 0;
  outputFile_.clear();
  target_.clear();
  std::string temp;
  if (IsPdfFilePrinter(settings)) {
    std::string name = settings.outputFile;
    if (name.empty()) {
      name = documentName.empty() ? "Document" : documentName;
      for (char& c : name)
        if (c == '/' || c == '\\') c = '_';
      name += ".pdf";
    }
    target_ = PrintFileHostPath(name);
    temp = MakeTempFile(target_, &error_);
  } else {
    temp = MakeTempFile({}, &error_);
  }
  if (temp.empty()) return false;
  PrinterGeometry g = GeometryOf(settings);
  if (!pdf_.Open(temp, g.sheetWidth, g.sheetHeight, kPrinterDpi, documentName)) {
    error_ = pdf_.Error();
    unlink(temp.c_str());
    return false;
  }
  return true;
}

bool PrintOutput::EndPage() {
  if (!pdf_.IsOpen()) return false;
  if (!pdf_.EndPage()) {
    error_ = pdf_.Error();
    return false;
  }
  return true;
}

bool PrintOutput::End() {
  if (!pdf_.IsOpen()) {
    if (error_.empty()) error_ = "No document is being printed";
    return false;
  }
  std::string temp = pdf_.Path();
  if (pdf_.PagesEnded() == 0) {
    pdf_.Discard();
    return true;
  }
  if (!pdf_.Close()) {
    error_ = pdf_.Error();
    unlink(temp.c_str());
    return false;
  }
  if (!target_.empty()) {
    if (std::rename(temp.c_str(), target_.c_str()) != 0) {
      error_ = "Cannot write " + target_ + ": " + std::strerror(errno);
      unlink(temp.c_str());
      return false;
    }
    outputFile_ = target_;
    return true;
  }
  // libcups has sent the file's bytes by the time it returns the job id.
  jobId_ = SubmitToCups(settings_, temp, title_, &error_);
  unlink(temp.c_str());
  return jobId_ > 0;
}

void PrintOutput::Abort() {
  if (pdf_.IsOpen()) pdf_.Discard();
}

}  // namespace plat
