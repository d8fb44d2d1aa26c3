// A process-wide decimal-comma locale for the locale tests.
#include "support/decimal_comma_locale.h"

#include <clocale>

namespace testsupport {

DecimalCommaLocale::DecimalCommaLocale() {
  static const char* const kCandidates[] = {"de_DE.UTF-8", "de_DE.utf8", "de_DE",      "fr_FR.UTF-8",
                                            "fr_FR.utf8",  "nl_NL.UTF-8", "af_ZA.utf8"};
  const char* current = std::setlocale(LC_ALL, nullptr);
  // The text setlocale returns may be overwritten by the next call, so it is copied before any
  // candidate is tried.
  previous_ = current ? current : "C";
  for (const char* candidate : kCandidates)
    if (std::setlocale(LC_ALL, candidate) && std::localeconv()->decimal_point[0] == ',') {
      name_ = candidate;
      return;
    }
  // A candidate may have been accepted but turned out to have no decimal comma, so the previous
  // locale is set again.
  std::setlocale(LC_ALL, previous_.c_str());
  restored_ = true;  // nothing is changed
}

DecimalCommaLocale::~DecimalCommaLocale() { Restore(); }

void DecimalCommaLocale::Restore() {
  if (restored_) return;
  // Set first, so the destructor does nothing after an explicit Restore().
  restored_ = true;
  std::setlocale(LC_ALL, previous_.c_str());
}

}  // namespace testsupport
