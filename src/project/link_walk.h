// The sheets being walked through links right now. The walks that follow
// workup and schedule links down (resource analysis, the rate build-up
// reports and exports) share one set per project, so that sheets linking
// to each other in a circle end the walk instead of recursing without end.
#pragma once

#include <set>
#include <string>

class WS;

class LINKWALKSET {
 public:
  // 1 entered; 0 when the key is being walked already.
  int Enter(const std::string& key) { return Active.insert(key).second ? 1 : 0; }
  void Leave(const std::string& key) { Active.erase(key); }
  int Walking() const { return Active.empty() ? 0 : 1; }
  // 1 the first time a circle at this key is reported, 0 after.
  int FirstReport(const std::string& key) { return Reported.insert(key).second ? 1 : 0; }

 private:
  std::set<std::string> Active;
  std::set<std::string> Reported;
};

// Holds a key of the set for one level of a walk.
class LINKWALKGUARD {
 public:
  LINKWALKGUARD(LINKWALKSET& set, std::string key) : Set(set), Key(std::move(key)), Entered(set.Enter(Key)) {}
  ~LINKWALKGUARD() {
    if (Entered) Set.Leave(Key);
  }
  LINKWALKGUARD(const LINKWALKGUARD&) = delete;
  LINKWALKGUARD& operator=(const LINKWALKGUARD&) = delete;

  LINKWALKSET& Set;
  const std::string Key;
  const int Entered;
};

// The key of the sheet a link leads to from parent: the file that holds it
// and, for a workup chain, the chain's header record; "" for a link that
// leads to no sheet.
std::string LinkWalkKey(WS& parent, const char* link);

// Says once per key that build-ups link to each other in a circle, naming
// the sheet's kind and the row the walk met it at.
void ReportCircularLink(LINKWALKSET& set, const std::string& key, WS& sheet, int row);
