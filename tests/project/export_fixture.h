// The estimate every export test writes out: texts with "&", "<", quotes,
// "|", a style-code line and high bytes, an amount of 1,234,567.89, a
// heading, a subtotal line, a "*" section and a section outside the print
// range; plus the manual clock that makes the dates of a file fixed.
#pragma once

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>

#include "bill_fixture.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "support/fixed_clock.h"
#include "support/golden.h"
#include "support/temp_folder.h"

namespace exporttest {

inline std::vector<fixture::SECTION> Sections() {
  fixture::ITEM heading;
  heading.Lines = {"SUBSTRUCTURE"};
  fixture::ITEM concrete = billtest::Item("A/1", 12.5, 10, "m\xB3");
  concrete.Lines = {"Concrete & steel <grade 35> \"C35\" | pour", "\x02\x03", "Caf\xE9 finish"};
  fixture::ITEM big = billtest::Item("A/2", 1, 1234567.89, "nr");
  big.Lines = {"Big item"};
  fixture::ITEM subtotal = billtest::Item("", 0, 0, "*");
  subtotal.Lines = {"Carried to summary"};
  fixture::ITEM brick = billtest::Item("B'1", 2, 4, "m2");
  brick.Lines = {"Brick | wall"};
  return {{"A1", "Sub & structure <1>", {heading, concrete, big, subtotal}},
          {"*SUB", "Caf\xE9 works", {brick}},
          {"C3", "Outside the range", {billtest::Item("C1", 1, 1)}}};
}

using testsupport::FixedClock;

// The golden file's bytes; with BRONDEL_WRITE_GOLDEN=<folder> the bytes
// written are kept there under the golden file's name, to renew it.
inline std::string Golden(const std::string& name, const std::string& written) {
  return testsupport::GoldenText("project/" + name, written);
}

}  // namespace exporttest
