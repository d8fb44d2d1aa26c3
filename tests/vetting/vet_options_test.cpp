// The generation options file: its bytes, its reading and bad files.
#include "vetting/vet_options.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"

using namespace vetting;

TEST(VetOptions, DefaultsWriteFourLines) {
  testsupport::TempFolder dir("vetopt");
  ASSERT_TRUE(dir.Made());
  std::string path = dir.Path() + "/Generate Options";
  ASSERT_TRUE(WriteOptionsFile(path, VETGENOPTIONS()));
  EXPECT_EQ(testsupport::ReadWholeFile(path), "1\n0\n0\n0\n");
  // Each value is the opposite of its default (1, 0, 0, 0), so a field the reader skipped would
  // fail the comparison below.
  VETGENOPTIONS o{0, 1, 1, 1};
  ASSERT_TRUE(WriteOptionsFile(path, o));
  VETGENOPTIONS back;
  ASSERT_TRUE(ReadOptionsFile(path, &back));
  EXPECT_EQ(back, o);
}

TEST(VetOptions, Reading) {
  struct { const char* text; bool ok; VETGENOPTIONS want; } cases[] = {
      {"0 1 0 1", true, {0, 1, 0, 1}},
      {"1\r\n1\r\n1\r\n0\r\n", true, {1, 1, 1, 0}},
      {"1\n0\n", false, {}},
      {"x 1 1 1", false, {}},
      {"", false, {}},
  };
  for (auto c : cases) {
    VETGENOPTIONS o;
    EXPECT_EQ(ParseOptions(c.text, &o), c.ok) << c.text;
    // Holds for refused texts too: "x 1 1 1" must leave the defaults, not the 1s after the bad
    // value.
    EXPECT_EQ(o, c.want) << c.text;
  }
  // Starting from values unlike the defaults shows that a missing file leaves the caller's options
  // as they were rather than resetting them.
  VETGENOPTIONS o{0, 1, 1, 1};
  EXPECT_FALSE(ReadOptionsFile("/nonexistent/Generate Options", &o));
  EXPECT_EQ(o, (VETGENOPTIONS{0, 1, 1, 1}));
}
