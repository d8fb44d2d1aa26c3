// RECFILE: the record and text file class through which the program reads
// and writes its files (settings, worksheet data files, parameter files,
// lists, backups, logs). One byte stream opened in binary mode; the class
// writes every line end itself and fixes the conventions below.
//
// File conventions:
//   line end        CR LF written; a reader stops at LF and drops one CR
//                   directly before it, so bare LF files read the same.
//   comma field     text ","   (every field, the last of a line too)
//   quoted field    '"' text '",'        quoted line  '"' text '"' CR LF
//                   (no escape: the text never holds a double quote)
//   whole number    "%d"  as a field "%d,", as a line "%d" CR LF
//   double line     "%f" CR LF (always six decimals)
//   font record     60 raw bytes, no delimiter
//   colour pair     six whole-number lines: background r g b, then
//                   foreground r g b
//   fixed records   length L, numbered from 1; record n starts at
//                   (n - 1) * L and ends with CR LF in its last two bytes,
//                   blanks between content and CR LF; content <= L - 2.
//   backup record   (a plain file inside a project backup archive)
//                   "0," n "," name CR LF, the file's bytes unchanged, LF;
//                   n = number of LF bytes in the file + 1.
// Numbers are written and read in the C locale whatever the user's locale.
//
// End of file: a reader that meets the end sets the failed flag only when
// it read nothing at all; a last line or field without its delimiter is
// returned with the flag still clear, and the next read returns "" with
// the flag set. So the loop "read, stop when Failed(), use the text" sees
// every line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/colour.h"

// Open modes, as stream flag bits: in 0x01, out 0x02, app 0x08, trunc 0x10,
// binary 0x20.
constexpr uint8_t RF_READ = 0x21;    // existing file, read only ("rb")
constexpr uint8_t RF_UPDATE = 0x23;  // existing file, read and write in place ("r+b")
constexpr uint8_t RF_CREATE = 0x33;  // created or emptied, read and write ("w+b")
constexpr uint8_t RF_APPEND = 0x2A;  // created if missing, writes at the end ("ab")

constexpr int kRecfileScratchSize = 500;
constexpr int kRecfileNameSize = 256;
constexpr int kFontRecordSize = 60;
constexpr int kBackupCopyBlock = 10240;
constexpr int kBackupPlainFileKind = 0;

class RECFILE {
 public:
  RECFILE();
  ~RECFILE();
  RECFILE(const RECFILE&) = delete;
  RECFILE& operator=(const RECFILE&) = delete;

  // Opening and positioning. Open accepts either separator and finds an
  // existing name whatever its case. Shows no message.
  int Open(const char* name, uint8_t mode);
  // Makes the file named name at host, the host path plat::ClearFileName
  // gave for it, as RF_CREATE opens it; 0 when anything holds that name by
  // now.
  int CreateNew(const char* name, const std::string& host);
  // Reads n bytes in memory (which must outlast the open) as a file opened
  // RF_READ, for a parse of bytes already read. 0 when n is 0.
  int OpenMemory(const char* bytes, size_t n);
  // Everything from the position to the end, appended to out; 0 on a read
  // error (out then holds what was read).
  int ReadWhole(std::string& out);
  // A stream buffer of the given size for a file written in one long run
  // (a backup archive): the system then takes few large writes instead of
  // many small ones. Right after Open only, before any read or write, and
  // once; the buffer lasts until the file is closed. 1 taken, 0 not.
  int UseBuffer(size_t bytes);
  void Close();
  void Flush();  // a failure clears the write-OK flag
  uint8_t GetMode() const { return Mode; }
  int IsOpen() const { return Stream != nullptr; }
  // The stream's descriptor (-1 when closed), for a mapping of the same file.
  int Descriptor() const { return Stream ? fileno(Stream) : -1; }
  int32_t Tell();
  // Sets the failed flag when the position reached is not the one asked
  // for; a seek to 0 clears it; any other seek leaves it.
  void Seek(int32_t position);
  void SeekRecord(int32_t n);
  void SetRecordLength(int16_t length) { RecordLength = length; }
  int16_t GetRecordLength() const { return RecordLength; }
  int32_t GetSize();  // leaves the position at the end
  int Failed() const { return FailedFlag; }
  // 1 when the last read met the end of the file, also when it still
  // returned a last line or field without its delimiter.
  int ReachedEnd() const { return EndMet; }
  int WriteOk() const { return WriteOkFlag; }

  // Readers. Each takes the caller's destination and its size; a text
  // longer than the destination is read to its delimiter all the same and
  // the excess dropped. The delimiter is consumed, never stored.
  int ReadTo(char* dest, size_t size, char delimiter);  // returns Failed()
  char* ReadField(char* dest, size_t size);
  char* ReadNextField(char* dest, size_t size);
  int ReadIntField(int& value);
  char* ReadQuotedField(char* dest, size_t size);
  char* ReadLine(char* dest, size_t size);
  int ReadIntLine(int& value);
  double ReadDoubleLine(double& value);
  char* ReadQuotedLine(char* dest, size_t size);
  // The byte 0..255, or -1 at the end of the file (failed flag set).
  int ReadChar();
  // ReadChar over a run of bytes, appending to out (at most limit kept)
  // until `end`, which is consumed, not stored: 1 when it was met, 0 at the
  // end of the file; any tells whether a byte was read; the flags are as
  // ReadChar leaves them after its last byte.
  int ReadUntil(std::string& out, size_t limit, char end, bool& any);
  int SkipLine();
  char* ReadBytes(char* dest, size_t n);
  void ReadFixed60(void* record60);  // 60 raw bytes
  void ReadColourPair(COLOURPAIR& pair);

  template <size_t N> char* ReadField(char (&d)[N]) { return ReadField(d, N); }
  template <size_t N> char* ReadNextField(char (&d)[N]) { return ReadNextField(d, N); }
  template <size_t N> char* ReadQuotedField(char (&d)[N]) { return ReadQuotedField(d, N); }
  template <size_t N> char* ReadLine(char (&d)[N]) { return ReadLine(d, N); }
  template <size_t N> char* ReadQuotedLine(char (&d)[N]) { return ReadQuotedLine(d, N); }

  // Writers: return the write-OK flag (1 written, 0 failed) unless noted.
  int WriteField(const char* text);
  int WriteQuotedField(const char* text);
  int WriteQuotedFieldN(const char* text, int n);  // n bytes, NULs included
  int WriteIntField(int value);
  int WriteText(const char* text);
  int WriteChar(char c);
  int WriteBytes(const void* bytes, size_t n);
  int WriteLine(const char* text);
  int WriteIntLine(int value);
  int WriteDoubleLine(double value);
  int WriteQuotedLine(const char* text);
  void WriteFixed60(const void* record60);  // leaves the write-OK flag alone
  void WriteColourPair(const COLOURPAIR& pair);
  // Blanks and CR LF up to the next record boundary. Never writes past it:
  // when less than two bytes of the record are left, nothing is written
  // and 0 is returned.
  int PadRecord();

  // Appends the backup record of folder + name (see the layout above).
  // A missing file writes nothing and gives 1; a file that cannot be
  // opened gives 0; otherwise the write-OK flag.
  int WriteBackupFileRecord(const char* name, const char* folder);
  // Reads the rest of a plain-file backup record (after its kind field)
  // and writes the file into folder exactly as it was backed up, through
  // a temporary file renamed over any existing one. A name that would leave
  // the folder (absolute or with "..") is skipped. The name read is copied
  // to nameOut when given. Returns 1 restored, 0 failed (the archive is
  // still positioned after the record when it could be read).
  int RestoreBackupFileRecord(const char* folder, char* nameOut = nullptr, size_t nameSize = 0);

 private:
  // Takes stream as the file's, opened in mode; 0 (the open failed) when
  // it is null.
  int Opened(const char* name, uint8_t mode, FILE* stream);
  void PrepareRead();
  // Skips the opening quote and reads up to the closing one; 0 when there
  // is no file or nothing left to read.
  int ReadQuotedText(char* dest, size_t size);
  void PrepareWrite();
  int Put(const void* bytes, size_t n);

  char Scratch[kRecfileScratchSize];
  char Name[kRecfileNameSize];
  uint16_t FailedFlag = 0;
  int32_t WriteOkFlag = 0;
  uint8_t Mode = 0;
  int16_t RecordLength = 0;
  FILE* Stream = nullptr;
  int LastOp = 0;  // 1 read, 2 write: the stream needs a seek between them
  int EndMet = 0;
  bool Untouched = false;  // opened, nothing read, written or sought yet
  // Kept between plain-file records: a backup copies hundreds of files.
  void GrowCopyBuffer(size_t size, size_t kept);
  std::unique_ptr<char[]> CopyBuffer;
  size_t CopySize = 0;
  std::vector<char> StreamBuffer;  // the stream's, from UseBuffer to Close
};

// Open-file tracking: a table of 50 upper-case names with use counts,
// recorded by Open and Close while the switch is on. Nothing in the
// program turns it on.
extern int RecfileTrackingOn;
constexpr int kRecfileTrackedFiles = 50;
int RecfileTrackedCount(const char* name);  // use count of a name, 0 if absent
