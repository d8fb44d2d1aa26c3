// What the worksheet benchmarks share: a scratch folder for the run and the
// parameter file of a four-column sheet (code, description, quantity, cost
// with a total).
#pragma once

#include <stdlib.h>

#include <fstream>
#include <string>

namespace bench {

// One folder per prefix for the whole run, made on first use.
inline std::string ScratchFolder(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
  std::string folder = mkdtemp(pattern.data());
  return folder + "/";
}

inline void WriteFourColumnParms(const std::string& path) {
  std::string f = "5\r\n1,11,51,61,73\r\nCODE,DESCRIPTION,QTY,COST\r\n";
  const char* rows[12] = {"0013", "1111", "0000", "0000", "0000", "0000",
                          "0022", "0011", "0011", "0000", "0000", "1111"};
  for (const char* r : rows) f += std::string(r) + "\r\n";
  f += "0000\r\n0000\r\n\r\n";
  for (int i = 0; i < 4; i++) f += "\"\"\r\n";
  std::ofstream out(path, std::ios::binary);
  out << f;
}

}  // namespace bench
