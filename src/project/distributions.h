// The rules of the markup and overhead distributions as pure functions:
// how an item's "MU", "ASSIGN" and "OH" instructions read, and the spread
// base. PROJECT::CollectDistributions (distributions.cpp) applies them in
// its three walks over the sections.
//
// Instructions (the first character decides; numbers are read from the
// start of the text, a text that is no number reads as 0):
//   MU      ""        running total x the section's %MU / 100
//           "%x"      x x running total / 100
//           other     number(text) x running total / 100
//   ASSIGN  "<name[;w]" receives from the variable with weight w (else the
//                     item's amount); ">name" gives its running total;
//                     other: no assignment, the name still takes a slot
//   OH      ""        receives overhead by its spread base; "*x" the base
//                     times x; "+v"/"-v" the fixed signed amount v (the pool
//                     shrinks by v); "=" the item is overhead; other: none
#pragma once

#include <string>

namespace distribution {

constexpr int kVariableSlots = 499;  // the table's first slot is never used
constexpr int kNameLength = 14;

double ReadNumber(const char* text);

double Markup(const char* muText, double runningTotal, double sectionPercent);

struct ASSIGNMENT {
  char Kind = 0;  // '<' receives, '>' gives, 0 neither
  std::string Name;  // at most kNameLength characters
  double Weight = 0;
};
// An empty text gives an ASSIGNMENT with an empty name (no table entry).
ASSIGNMENT ReadAssignment(const char* assignText, double amount);

struct OVERHEAD {
  enum KIND { kProportional, kScaled, kFixed, kPool, kNone };
  KIND Kind = kProportional;
  double Number = 0;  // the factor of kScaled, the signed amount of kFixed
};
OVERHEAD ReadOverhead(const char* ohText);

// base: the sum of the amount line's values in the columns that receive the
// overhead spread; anyColumn: at least one column does.
double SpreadBase(int anyColumn, double base, double runningTotal, double amount);

}  // namespace distribution
