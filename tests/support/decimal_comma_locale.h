// Switches the whole process to a locale whose decimal point is a comma, for
// the tests that prove stored numbers ignore the user's locale, and puts the
// previous locale back when the object goes (or at Restore()).
#pragma once

#include <string>

namespace testsupport {

class DecimalCommaLocale {
 public:
  DecimalCommaLocale();
  ~DecimalCommaLocale();
  DecimalCommaLocale(const DecimalCommaLocale&) = delete;
  DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

  // The locale in force; null when none of the candidates is installed (the
  // locale is then unchanged).
  const char* Name() const { return name_; }
  // Puts the previous locale back now; later calls do nothing.
  void Restore();

 private:
  std::string previous_;
  const char* name_ = nullptr;
  bool restored_ = false;
};

}  // namespace testsupport
