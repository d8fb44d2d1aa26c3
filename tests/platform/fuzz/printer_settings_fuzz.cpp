// Fuzz target for the printer and paper-size settings the print dialogs
// hand on: whatever printer name, paper name, orientation, copies and page
// range they hold, finding the paper and the page geometry must end without
// a crash and give a sheet that holds its printable area. Built alone with
// clang -fsanitize=fuzzer and -DBRONDEL_LIBFUZZER; otherwise a
// deterministic corpus runs it under gtest.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/printer.h"

namespace {

// Bytes: flags, copies, from, to, then the paper name up to a NUL and the
// printer name.
int PrinterSettingsOne(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  plat::PrintSettings s;
  s.landscape = data[0] & 1;
  s.colour = data[0] & 2;
  s.pageRange = data[0] & 4;
  s.copies = static_cast<int8_t>(data[1]);
  s.fromPage = static_cast<int8_t>(data[2]) * 97;
  s.toPage = static_cast<int8_t>(data[3]) * 89;
  std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
  size_t nul = rest.find('\0');
  s.paper = std::string(rest.substr(0, nul));
  if (data[0] & 8) s.printer = nul == std::string_view::npos ? "" : std::string(rest.substr(nul + 1));
  plat::FindPaper(s.paper);
  const plat::PaperSize& paper = plat::PaperOf(s);
  (void)paper;
  plat::PrinterGeometry g = plat::GeometryOf(s);
  if (g.sheetWidth <= 0 || g.sheetHeight <= 0 || g.printableWidth <= 0 || g.printableHeight <= 0 ||
      g.offsetX + g.printableWidth > g.sheetWidth || g.offsetY + g.printableHeight > g.sheetHeight)
    std::abort();
  plat::IsPdfFilePrinter(s);
  return 0;
}

}  // namespace

#ifdef BRONDEL_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return PrinterSettingsOne(data, size); }
#else
#include <gtest/gtest.h>

#include <random>

TEST(PrinterSettingsFuzz, AnySettingsGiveASheetThatHoldsItsPage) {
  std::mt19937 random(59);
  const char* papers[] = {"A4", "letter", "Legal", "a3", "A5", "Executive", "na_letter_8.5x11in", "", "A44"};
  for (int i = 0; i < 400; i++) {
    std::string input;
    for (int k = 0; k < 4; k++) input.push_back(static_cast<char>(random()));
    input += papers[random() % 9];
    if (i % 5 == 0) input.push_back(static_cast<char>(random()));
    input.push_back('\0');
    input += i % 2 ? "PDF" : "queue";
    PrinterSettingsOne(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
}
#endif
