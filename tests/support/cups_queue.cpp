// Finding the local cups-pdf queue and the PDF files it writes.
#include "support/cups_queue.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>
#include <utility>
#include <vector>

#include "platform/printer.h"
#include "support/pdf_reader.h"

namespace testsupport {
namespace {

namespace fs = std::filesystem;

// The folders cups-pdf may write a job of this user into.
std::vector<fs::path> OutputFolders() {
  std::vector<fs::path> out;
  std::string home, user;
  if (const passwd* pw = getpwuid(getuid())) {
    home = pw->pw_dir;
    user = pw->pw_name;
  }
  // The two fixed folders below are added whether or not this file can be read, so a machine
  // without it is still searched.
  std::ifstream conf("/etc/cups/cups-pdf.conf");
  std::string line;
  while (std::getline(conf, line)) {
    // The directive must stand at the very start of the line with a space after it, so a
    // commented-out "#Out" line is passed over.
    if (line.rfind("Out ", 0) == 0 || line.rfind("AnonDirName ", 0) == 0) {
      std::string v = line.substr(line.find(' ') + 1);
      for (auto [key, value] : {std::pair<std::string, std::string>{"${HOME}", home}, {"${USER}", user}})
        for (size_t at; (at = v.find(key)) != std::string::npos;) v.replace(at, key.size(), value);
      out.emplace_back(v);
    }
  }
  out.push_back(fs::path(home) / "PDF");
  out.emplace_back("/var/spool/cups-pdf/ANONYMOUS");
  return out;
}

}  // namespace

std::string CupsQueueName() {
  const char* q = std::getenv("BRONDEL_CUPS_QUEUE");
  // A variable that is set but empty counts as unset and gives "PDF".
  return q && *q ? q : "PDF";
}

bool CupsQueueReachable() {
  std::string queue = CupsQueueName();
  for (const plat::PrinterInfo& p : plat::ListPrinters())
    if (p.name == queue) return true;
  return false;
}

fs::path WaitForCupsOutput(const std::string& token, std::chrono::seconds limit) {
  // The steady clock keeps the limit right even if the system time is changed during the wait.
  auto until = std::chrono::steady_clock::now() + limit;
  uintmax_t lastSize = 0;
  while (std::chrono::steady_clock::now() < until) {
    for (const fs::path& dir : OutputFolders()) {
      // With an error code, a folder that is missing or cannot be opened yields no entries instead
      // of throwing, so the other folders still get their turn.
      std::error_code ec;
      for (const auto& e : fs::directory_iterator(dir, ec)) {
        if (e.path().filename().string().rfind(token, 0) != 0 || e.path().extension() != ".pdf") continue;
        // cups-pdf writes the file in place: wait until it stops growing
        // and reads as a PDF.
        uintmax_t size = fs::file_size(e.path(), ec);
        PdfInfo info;
        if (!ec && size > 0 && size == lastSize && ReadPdfInfo(e.path().string(), &info) && info.pages > 0)
          return e.path();
        // The size starts at 0 and empty files are refused, so a file is not accepted the first
        // time a size is seen. It has to turn up again with the same size.
        lastSize = size;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  return {};
}

}  // namespace testsupport
