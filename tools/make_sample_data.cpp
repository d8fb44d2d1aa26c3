// Writes a sample data folder through the fixture builder: the "Standard"
// template (Templates/Standard.Dir) and the demonstration project "DEMO", with the job
// list's and new structures' parameter files in the program folder.
//
//   make_sample_data <data folder> [program folder]
//
// The program folder defaults to the current folder.
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/fixture_builder.h"
#include "worksheet/formula_services.h"
#include "worksheet/ws_services.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <data folder> [program folder]\n", argv[0]);
    return 2;
  }
  // Absolute folders: names are then resolved the same way whatever the
  // current folder is when the program later opens them.
  auto folder = [](const char* text) {
    std::string f = std::filesystem::absolute(text).lexically_normal().string();
    if (f.empty() || f.back() != '/') f += '/';
    return f;
  };
  std::string data = folder(argv[1]);
  std::string program = folder(argc > 2 ? argv[2] : ".");
  std::filesystem::create_directories(data);
  fixture::FIXTUREBUILDER builder(data, program);
  SetFormulaServices(&builder.Services);
  int ok = builder.WriteDemonstration();
  SetFormulaServices(nullptr);
  for (const std::string& text : DefaultServices().Texts("error")) std::fprintf(stderr, "%s\n", text.c_str());
  if (!ok) {
    std::fprintf(stderr, "make_sample_data: could not write the sample data into %s\n", data.c_str());
    return 1;
  }
  return 0;
}
