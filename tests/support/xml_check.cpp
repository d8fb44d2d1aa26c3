// xmllint run over a written file: exit status 0 means well-formed.
#include "support/xml_check.h"

#include <unistd.h>

#include "support/pdf_reader.h"

namespace testsupport {

namespace {
const char kXmlLint[] = "/usr/bin/xmllint";
}

bool XmlLintAvailable() { return ::access(kXmlLint, X_OK) == 0; }

int XmlWellFormed(const std::string& hostPath) {
  if (!XmlLintAvailable()) return -1;
  int code = -1;
  RunAndCapture(kXmlLint, {"--noout", "--nonet", hostPath}, &code);
  if (code < 0) return -1;
  return code == 0 ? 1 : 0;
}

}  // namespace testsupport
