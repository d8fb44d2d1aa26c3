// The ways the damage tables spoil an input file of a project, with the
// name each case is traced by.
#pragma once

namespace testsupport {

enum class DAMAGE { kEmpty, kGarbage, kHugeCount, kRemoved, kFolder, kLink };

inline constexpr DAMAGE kEveryDamage[] = {DAMAGE::kEmpty,   DAMAGE::kGarbage, DAMAGE::kHugeCount,
                                          DAMAGE::kRemoved, DAMAGE::kFolder,  DAMAGE::kLink};

inline const char* Name(DAMAGE d) {
  switch (d) {
    case DAMAGE::kEmpty: return "empty";
    case DAMAGE::kGarbage: return "garbage";
    case DAMAGE::kHugeCount: return "huge count";
    case DAMAGE::kRemoved: return "removed";
    case DAMAGE::kFolder: return "a folder";
    case DAMAGE::kLink: return "a link";
  }
  return "";
}

}  // namespace testsupport
