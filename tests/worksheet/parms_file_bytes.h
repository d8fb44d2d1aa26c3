// The bytes of a sheet's parameter file, written line by line from the file
// layout, for the worksheet fixtures that need sheets of chosen columns.
#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace parmsfile {

struct PARMSCOLUMN {
  std::string name;
  int width = 10;
  int formatAs = 0;  // 0 text, 1 number, 2 rate, 3 cost
  int showTotals = 0;
  int workup = 0;
  std::string formula;
  char formatCode = '2';
};

// With blocks false the file stops after the formulas, as an older file does.
inline std::string ParmsFileBytes(const std::vector<PARMSCOLUMN>& cols, bool blocks = true) {
  std::string out;
  auto line = [&out](const std::string& t) { out += t + "\r\n"; };
  line(std::to_string(cols.size() + 1));
  std::string starts;
  int position = 1;
  for (const PARMSCOLUMN& c : cols) {
    starts += std::to_string(position) + ",";
    position += c.width;
  }
  line(starts + std::to_string(position));
  std::string names;
  for (size_t i = 0; i < cols.size(); i++) names += (i ? "," : "") + cols[i].name;
  line(names);
  for (int row = 0; row < 12; row++) {
    std::string text;
    for (const PARMSCOLUMN& c : cols) {
      switch (row) {
        case 0: text += static_cast<char>('0' + c.formatAs); break;
        case 1: text += '1'; break;
        case 5: text += static_cast<char>('0' + c.workup); break;
        case 6: text += c.formatCode; break;
        case 8: text += static_cast<char>('0' + c.showTotals); break;
        case 11: text += '1'; break;
        default: text += '0'; break;
      }
    }
    line(text);
  }
  line(std::string(cols.size(), '0'));
  line(std::string(cols.size(), '0'));
  line("");
  for (const PARMSCOLUMN& c : cols) line("\"" + c.formula + "\"");
  if (blocks) {
    for (size_t i = 0; i < cols.size() * 7; i++) line("0");
    for (size_t i = 0; i < cols.size(); i++) {
      line("0");
      out += std::string(60, '\0');
    }
  }
  return out;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace parmsfile
