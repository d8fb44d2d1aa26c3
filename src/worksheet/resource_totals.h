// Resource totals and cost categories: RESOURCETOTALS (one amount per entry
// of the library's code table), the category of a resource type, and the
// breakdown of composites and workup links into the seven categories.
#pragma once

#include <string>
#include <vector>

#include "worksheet/formula_services.h"

class RCF;
class WS;

// The category (1 to 7) of a resource type: 1-6 by the position of its
// first two characters in the project's category codes, 7 for the rest;
// 0 for a composite ("+").
int ResourceCategory(WS& sheet, const char* type);
// A category-1 type whose text from the third character is exactly "ES".
int IsEscalationType(const char* type);

class RESOURCETOTALS {
 public:
  explicit RESOURCETOTALS(RCF& library);
  void Clear();
  void AddTo(RESOURCETOTALS& other) const;
  // Breaks the composites with an amount here down into target.
  void PostToComposites(RESOURCETOTALS& target);
  // The resource evaluation: adds the resources of a workup link (a chain
  // of sheet) for a weight. depth guards chains that contain themselves.
  void AddLink(WS& sheet, const std::string& link, double weight, int depth = 0);
  // Adds a resource code for a quantity (a composite through its build-up).
  void AddCode(const std::string& code, double quantity, int depth = 0);
  // The category amounts of these totals, added to K.
  void PostToCategories(CATEGORYTOTALS& categories);

  std::vector<double> Amounts;  // n + 2
  double Escalation = 0;
  double Further[8] = {};
  double FurtherLabour = 0;
  int N = 0;
  RCF& Library;
};
