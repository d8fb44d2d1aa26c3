// Fuzz target for the readers of the program folder's settings files (the
// display and printer settings, the preferences, the system file, the
// open-projects list, the flags file, the macro file and the password key
// tables): any bytes are read without a crash, every text field stays
// within its size, the undo levels stay in range, no job code that would
// leave the data folder is accepted, and a settings file written after a
// read reads back to the same bytes. Built alone with clang
// -fsanitize=fuzzer and -DBRONDEL_LIBFUZZER; otherwise a deterministic
// corpus runs it under gtest.
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/bill_print_flags.h"
#include "app/function_keys.h"
#include "app/passwords.h"
#include "app/sysfile.h"
#include "app/system.h"
#include "ui/project_services.h"
#include "ui/system_settings.h"

namespace {

std::string& Folder() {
  static std::string folder = [] {
    char tmpl[] = "/tmp/settings_fuzzXXXXXX";
    return std::string(mkdtemp(tmpl) ? tmpl : "/tmp");
  }();
  return folder;
}

void Put(const std::string& name, const uint8_t* data, size_t size) {
  FILE* f = std::fopen((Folder() + "/" + name).c_str(), "wb");
  if (!f) return;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
}

std::string Get(const std::string& name) {
  std::ifstream in(Folder() + "/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

template <size_t N>
void Bounded(const char (&text)[N]) {
  if (strnlen(text, N) >= N) std::abort();
}

// Opens no project; it only checks the codes that reach it.
class CODECHECK : public RECORDINGPROJECTS {
 public:
  int OpenProject(const std::string& job, int) override {
    if (!IsValidJobCode(job.c_str()) || job.find_first_of("\\/.") != std::string::npos) std::abort();
    return 0;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return 0;
  if (chdir(Folder().c_str()) != 0) return 0;
  for (const char* name : {"Windows.def", "Tolvane.Preferences", "WINDOWS.QMX", "Estimate.v6", "Lumbrel.Flags",
                           "Brondel.functionkeys", "Brondel.passwordkeys"})
    Put(name, data, size);
  {
    PRINTERDEFAULTS p;
    VIDEODEFAULTS v;
    SYSFILE f("Windows.def", &p, &v, 0);
    if (p.textIndent == 0) std::abort();
    f.Write();
    std::string once = Get("Windows.def");
    SYSFILE again("Windows.def", &p, &v, 0);
    again.Write();
    if (Get("Windows.def") != once) std::abort();
  }
  {
    PREFERENCES prefs("Tolvane");
    if (prefs.undoLevels < 1 || prefs.undoLevels > 15) std::abort();
    Bounded(prefs.backupFolder);
    Bounded(prefs.helpFolder);
    Bounded(prefs.twelfthLine);
    Bounded(HelpFilePath);
  }
  {
    SYSTEM s;
    s.ReadSystemFile("WINDOWS.QMX");
    Bounded(s.line1Text);
    Bounded(s.dataFolder);
    Bounded(s.firstText);
    Bounded(s.secondText);
    Bounded(s.line14Text);
    Bounded(s.line16Text);
    Bounded(s.templatesFolder);
    CODECHECK check;
    SetProjectServices(&check);
    s.ReopenProjects();
    SetProjectServices(nullptr);
  }
  {
    BILLPRINTFLAGS b;
    ReadBillPrintFlags(b, 1);
    Bounded(b.text1);
    Bounded(b.text2);
    ReadFunctionKeys();
    for (auto& m : FunctionKeyMacros)
      if (m[kMacroSize - 1] != 0) std::abort();
    ReadPasswordKeys();
    char probe[40];
    std::memcpy(probe, data, size < 39 ? size : 39);
    probe[size < 39 ? size : 39] = 0;
    if (std::strlen(UnscramblePassword(ScramblePassword(probe))) > 27) std::abort();
    ResetPasswordKeys();
  }
  if (chdir(cwd) != 0) std::abort();
  return 0;
}

#ifndef BRONDEL_LIBFUZZER
#include <gtest/gtest.h>

TEST(SettingsFuzz, DeterministicCorpus) {
  static const char* seeds[] = {
      "", "\r\n", "\"JOB1\"\r\n\"..\\x\"\r\n\"a/b\"\r\n\"\"\r\n", "\"", "1\r\n2\r\n3\r\n",
      "\"C:\\JOBS\\\"\r\n\r\n\r\n\r\n\"D\"\r\n", "0\r\nA\r\nB\r\n-9\r\n", "\xFF\x00\x0D\x0A",
      "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25,26,27,28\r\n",
  };
  for (const char* s : seeds) LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s), std::strlen(s));
  const std::string alphabet = "0123456789-,\"\r\n\\/.aZ \x01\xFF";
  uint64_t state = 0x5eed;
  for (int i = 0; i < 400; ++i) {
    std::string in;
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    const size_t n = state % (i % 20 == 0 ? 9000 : 1200);
    for (size_t k = 0; k < n; ++k) {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      in += alphabet[state % alphabet.size()];
    }
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(in.data()), in.size());
  }
  std::filesystem::remove_all(Folder());
}
#endif
