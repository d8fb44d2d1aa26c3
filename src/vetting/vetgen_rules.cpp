// Generation's item rules, tolerance and duplicate check.
#include "vetting/vetgen_rules.h"

#include <cmath>
#include <set>

#include "platform/files.h"

namespace vetting {

namespace {
// The empty test comes first because s[0] on an empty view is undefined.
bool StartsWith(std::string_view s, char c) { return !s.empty() && s[0] == c; }
}  // namespace

ITEMDECISION DecideItem(const ITEMFACTS& item, const VETGENOPTIONS& options, std::unordered_set<std::string>& refsSeen,
                        const std::unordered_set<std::string>& codes) {
  if (StartsWith(item.F, '0')) return {};
  if (!item.HasUnitLine) return {};
  if (options.IgnoreUnquantifiedItems && item.Quantity == 0.0) return {};
  if (StartsWith(item.Unit, '*')) return {};
  if (StartsWith(item.Ref, '#')) return {};
  // Tested before the reference rules, so such an item needs no reference and leaves none in
  // refsSeen.
  if (StartsWith(item.Scde, '*')) return {ITEMACTION::kUnvetted, ""};
  if (item.Ref.empty()) return {ITEMACTION::kError, "Requires BQREF Code"};
  // The reference is recorded before the cost and SCDE tests, so an item skipped or refused below
  // still makes a later repeat a duplicate.
  if (!refsSeen.emplace(item.Ref).second)
    return {ITEMACTION::kError, plat::FormatCString("Duplicate BQREF Code '%s'", std::string(item.Ref).c_str())};
  if (item.Cost == 0.0 && options.IgnoreUncostedItems) return {};
  if (!item.Scde.empty()) {
    if (!codes.count(std::string(item.Scde))) return {ITEMACTION::kError, "Invalid SCDE"};
    return {ITEMACTION::kDirect, ""};
  }
  // Reached only with an empty Scde; when both cells start with the mark, the rate cell wins.
  if (StartsWith(item.RateText, '`')) return {ITEMACTION::kRateWorkup, ""};
  if (StartsWith(item.CostText, '`')) return {ITEMACTION::kCostWorkup, ""};
  return {ITEMACTION::kError, "Invalid SCDE"};
}

bool OutsideTolerance(double total, double distributed) {
  // A total of 50100 gives 25.05, cut to 25; one of 8000 gives 4, raised to 10.
  double tol = std::trunc(std::fabs(total * 0.0005));
  if (tol < 10.0) tol = 10.0;
  // Cents are dropped: against a tolerance of 10, a difference of 10.99 passes and 11 is out.
  double diff = std::trunc(std::fabs(total - distributed));
  return diff > tol;
}

bool CodeNamesNoFile(const std::string& code) {
  return code.find('/') != std::string::npos || code.find('\\') != std::string::npos;
}

std::string DuplicateCodes(const std::vector<std::string>& codes) {
  std::set<std::string> seen;
  std::string out;
  for (const std::string& c : codes) {
    if (c.empty()) continue;
    // A code listed three times is added twice: A, B, A, A gives "A+A+".
    if (!seen.insert(c).second) out += c + "+";
  }
  return out;
}

}  // namespace vetting
