// Fuzz target for the error listing: whatever an error file holds (lines of
// "field 1,field 2,description"), laying it out as a list on a previewed
// job must end without a crash. Built alone with clang -fsanitize=fuzzer
// and -DBRONDEL_LIBFUZZER; otherwise a deterministic corpus runs it under
// gtest.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "app/errorlog.h"
#include "print/printer_defaults.h"
#include "print/printjob.h"
#include "print/print_services.h"
#include "print/recording_device.h"

namespace {

const std::string& ErrorFile() {
  static std::string path = [] {
    char pattern[] = "/tmp/errlistfuzzXXXXXX";
    char* made = mkdtemp(pattern);
    return std::string(made ? made : "/tmp") + "/errors.txt";
  }();
  return path;
}

int ErrorListingOne(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(ErrorFile().c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
  PRINTSERVICES services;
  PRINTERDEFAULTS defaults;
  SetPrintServices(&services);
  SetPrinterDefaults(&defaults);
  services.nextDevice = std::make_unique<RECORDINGDEVICE>();
  {
    PRINTJOB job(nullptr, 80, 0);
    job.preview = 1;
    if (job.StartDoc(0) == 1) {
      PrintErrorFile(&job, ErrorFile().c_str(), "Errors");
      job.End();
    }
  }
  SetPrinterDefaults(nullptr);
  SetPrintServices(nullptr);
  return 0;
}

}  // namespace

#ifdef BRONDEL_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return ErrorListingOne(data, size); }
#else
#include <gtest/gtest.h>

#include <random>

TEST(ErrorListingFuzz, AnyErrorFileIsListedWithoutACrash) {
  std::mt19937 random(53);
  const std::string alphabet = "A1,\n\r \"x";
  for (int i = 0; i < 60; i++) {
    std::string bytes;
    const size_t n = random() % (i % 10 == 0 ? 6000 : 300);
    for (size_t k = 0; k < n; k++)
      bytes.push_back(random() % 17 == 0 ? static_cast<char>(random()) : alphabet[random() % alphabet.size()]);
    ErrorListingOne(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  }
}
#endif
