// Generation's decisions that need no files: which way a bill item goes
// (skipped, unvetted, an error, straight to its package or through its
// workup), the section tolerance and the duplicate package codes. The sets
// are exact and unbounded, so a code or reference holding "," is one member.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "vetting/vet_options.h"

namespace vetting {

// What generation knows of one bill item when it decides: views of the
// reader's fields, which outlive the decision.
struct ITEMFACTS {
  std::string_view F, Ref, Scde, Unit, RateText, CostText;
  bool HasUnitLine = true;
  double Quantity = 0.0, Cost = 0.0;
};

enum class ITEMACTION {
  kSkip,        // nothing written, nothing counted
  kUnvetted,    // cost counted as distributed, nothing written
  kError,       // reported, skipped
  kDirect,      // the item's lines go to its package
  kRateWorkup,  // distributed through the workup its rate cell links
  kCostWorkup,  // distributed through the workup its cost cell links, quantity 1
};

struct ITEMDECISION {
  ITEMACTION Action = ITEMACTION::kSkip;
  std::string Error;
  bool operator==(const ITEMDECISION&) const = default;
};

// Applies the item rules in order. refsSeen gains the reference once the
// item gets past the duplicate test; codes is the subcontract list's set.
ITEMDECISION DecideItem(const ITEMFACTS& item, const VETGENOPTIONS& options, std::unordered_set<std::string>& refsSeen,
                        const std::unordered_set<std::string>& codes);

// tol = max(10, trunc(|total| x 0.0005)); out when trunc(|total - distributed|) > tol.
bool OutsideTolerance(double total, double distributed);

// A package code names its sheet and collection files inside the Vetting
// folder: one holding a folder separator would name a file elsewhere.
bool CodeNamesNoFile(const std::string& code);

// Each repeat of a non-empty code followed by "+", in list order ("" none).
std::string DuplicateCodes(const std::vector<std::string>& codes);

}  // namespace vetting
