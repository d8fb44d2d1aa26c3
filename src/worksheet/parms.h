// Column parameters of a worksheet: where each column lies in a data record,
// its name, formats, edit rules, formula, colours and font, and the parameter
// file that keeps them.
//
// Parameter file (text in binary mode, CR LF line ends, N = count):
//   1       N
//   2       the start positions of columns 1..N-1 and the end position,
//           separated by commas (written from 1, recomputed from the widths)
//   3       the N-1 column names separated by commas
//   4..15   one character per column: formatAs, allowSpaces, commaFormat,
//           wrap, upperCase, workup, formatCode (the character itself),
//           alignment, showTotals, hide, protect, printable ("0" + value)
//   16, 17  editMode and ohSpread rows (may be empty: all 0)
//   18      empty
//   then    N-1 lines "formula"
//   then    per column: ownColours, then the six values of the colour pair
//   then    per column: ownFont as a line, then the 60 raw font bytes
// Colour and font blocks may be missing in part or whole (flags 0).
#pragma once

#include <cstdint>
#include <string>

#include "base/colour.h"

class RECFILE;

// The 60-byte font record, kept exactly as stored: five little-endian 32-bit
// integers (height, width, escapement, orientation, weight), eight flag bytes
// and a 32-byte face name.
struct FONTRECORD {
  unsigned char Bytes[60];
};

class PARMS {
 public:
  static constexpr int kSlots = 50;        // per-column arrays, index = column
  static constexpr int kMaxColumns = 49;
  static constexpr int kNameSize = 40;     // 39 characters and NUL
  static constexpr int kFormulaSize = 80;  // 79 characters and NUL
  static constexpr int kFileNameSize = 255;

  int16_t count;  // columns + 1
  int16_t start[kSlots + 1];  // with 49 columns the end position is entry 50
  int16_t width[kSlots];
  int16_t wrap[kSlots];
  int16_t showTotals[kSlots];
  int16_t upperCase[kSlots];
  int16_t formatCode[kSlots];  // 'q', 'r', 'c' or a digit character
  int16_t workup[kSlots];
  int16_t formatAs[kSlots];
  int16_t recordLength;
  int16_t allowSpaces[kSlots];
  int16_t commaFormat[kSlots];
  int16_t alignment[kSlots];
  int16_t hide[kSlots];
  int16_t protect[kSlots];
  int16_t printable[kSlots];
  int16_t editMode[kSlots];
  int32_t used[kSlots];  // computed on load, never stored
  int32_t ohSpread[kSlots];
  int32_t ownColours[kSlots];
  int32_t ownFont[kSlots];
  char fileName[kFileNameSize];
  char formula[kSlots][kFormulaSize];
  char name[kSlots][kNameSize];
  COLOURPAIR colours[kSlots];
  FONTRECORD font[kSlots];

  PARMS();                      // all zero
  // A byte-for-byte copy of *from (all zero when null): one pass over the
  // block where construction and a Load would make two.
  explicit PARMS(const PARMS* from);
  void Clear();                 // back to all zero
  void SetFileName(const char* text);

  // With a source: copies it whole. Without: reads fileName. Returns 1, or 0
  // when the file cannot be opened or is not a parameter file (more than 49
  // columns, none at all, a start line that does not fit); the block is then
  // unchanged.
  int Load(const PARMS* source = nullptr);
  // Load's parse of a parameter file open for reading; the block is changed
  // only when it returns 1.
  int Parse(RECFILE& file);
  // Writes fileName through a temporary file renamed over it, so a failed
  // write keeps the old file. Returns 1, or 0 when it could not be written.
  int Save() const;

  // Column edits; 0 when refused (a 50th column, a column number out of
  // range, deleting the only column).
  int InsertColumn(int column);
  int DeleteColumn(int column);
  // Renames the column letters in every formula for the columns from
  // `column` on moving by delta (+1 or -1).
  void RenumberColumnLetters(int column, int delta);

  // Recomputes start[2..count] from start[1] and the widths.
  void RecomputeStarts();
  void ComputeUsed();
  int Columns() const { return count > 0 ? count - 1 : 0; }
};

// The letter of column n: A..Z for 1..26, then n + 70 as a character code.
char ParmsColumnLetter(int column);
// The column a formula letter names (A..Z 1..26, a..n 27..40), else 0.
int ParmsLetterColumn(char letter);
// Whether the parameter file at path loads whole, without a sheet made from
// it: a sheet would show its own box before the caller's.
bool ParmsFileLoads(const std::string& path);
