// Prepares a program folder to run Brondel in: the system file naming a
// sample data folder (with its Templates and Clipfiles folders), and the
// default settings files of the program folder. Files already there are
// kept, so the user's settings survive a second run.
//
// Usage: make_sample_folder <program folder>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "app/passwords.h"
#include "app/sysfile.h"
#include "base/recfile.h"
#include "platform/files.h"

namespace {

bool Exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// Makes the folder and any missing folders above it.
void MakeFolder(const std::string& p) {
  for (size_t i = 1; i <= p.size(); ++i)
    if (i == p.size() || p[i] == '/') mkdir(p.substr(0, i).c_str(), 0755);
}

int WriteSystemFile(const std::string& path, const std::string& dataFolder) {
  RECFILE f;
  if (!f.Open(path.c_str(), RF_CREATE)) return 0;
  const std::string quoted[17] = {"", "\"Brondel\"", "", "", "", "\"" + dataFolder + "\"", "", "",
                                  "\"Sample Surveyors Ltd\"", "\"Sample\"", "", "", "", "",
                                  "\"\"", "", "Brondel"};
  for (int line = 1; line <= 16; ++line) f.WriteLine(quoted[line].c_str());
  f.Close();
  return 1;
}

int WritePreferences(const std::string& path) {
  RECFILE f;
  if (!f.Open(path.c_str(), RF_CREATE)) return 0;
  const char* lines[15] = {"1", "BackUp\\", "BackUp\\", "0", "0", "0", "Help Files\\", "0",
                           "0", "0", "0", "", "10", "0", "1"};
  for (const char* l : lines) f.WriteLine(l);
  f.Close();
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_folder <program folder>\n");
    return 2;
  }
  std::string program = argv[1];
  if (!program.empty() && program.back() != '/') program += '/';
  MakeFolder(program);
  std::string data = program + "data/";
  MakeFolder(data);
  MakeFolder(data + "Templates");
  MakeFolder(data + "Clipfiles");
  MakeFolder(program + "Help Files");
  if (!Exists(program + "WINDOWS.QMX") && !WriteSystemFile(program + "WINDOWS.QMX", "data\\")) {
    std::fprintf(stderr, "cannot write %sWINDOWS.QMX\n", program.c_str());
    return 1;
  }
  if (!Exists(program + "Windows.def")) {
    PRINTERDEFAULTS printer;
    VIDEODEFAULTS video;
    SYSFILE settings((program + "Windows.def").c_str(), &printer, &video, 0);
  }
  if (!Exists(program + "Tolvane.Preferences")) WritePreferences(program + "Tolvane.Preferences");
  if (!Exists(program + kPasswordKeyFile)) WritePasswordKeys((program + kPasswordKeyFile).c_str());
  std::printf("program folder %s ready\n", program.c_str());
  return 0;
}
