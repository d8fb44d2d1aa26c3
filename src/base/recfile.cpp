// RECFILE: reading and writing the program's files through one binary
// stream, with the line, field, number and record conventions described in
// recfile.h.
#include "base/recfile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/strings.h"
#include "platform/files.h"

int RecfileTrackingOn = 0;

namespace {

struct TrackedFile {
  char name[kRecfileNameSize];
  int uses;
};
TrackedFile gTrackedFiles[kRecfileTrackedFiles];

void TrackOpen(const char* upperName) {
  // Names were cut to the table's width when the file was opened.
  assert(std::strlen(upperName) < static_cast<size_t>(kRecfileNameSize));
  for (auto& t : gTrackedFiles)
    if (t.uses > 0 && std::strcmp(t.name, upperName) == 0) {
      ++t.uses;
      return;
    }
  for (auto& t : gTrackedFiles)
    if (t.uses == 0) {
      std::memcpy(t.name, upperName, std::strlen(upperName) + 1);
      t.uses = 1;
      return;
    }
}

void TrackClose(const char* upperName) {
  for (auto& t : gTrackedFiles)
    if (t.uses > 0 && std::strcmp(t.name, upperName) == 0) {
      if (--t.uses == 0) t.name[0] = '\0';
      return;
    }
}

const char* FopenMode(uint8_t mode) {
  switch (mode) {
    case RF_READ: return "rb";
    case RF_UPDATE: return "r+b";
    case RF_CREATE: return "w+b";
    case RF_APPEND: return "ab";
    default: return nullptr;
  }
}

// A relative name that stays inside the folder it is restored into.
bool SafeRelativeName(const std::string& name) {
  // A name is one line of the archive: no line ends or other control
  // bytes, and short enough to hold whole.
  if (plat::HasControlBytes(name) || name.size() >= static_cast<size_t>(kRecfileNameSize)) return false;
  if (name.empty() || name[0] == '\\' || name[0] == '/') return false;
  if (name.size() >= 2 && name[1] == ':') return false;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("\\/", start);
    if (end == std::string::npos) end = name.size();
    std::string comp = name.substr(start, end - start);
    if (comp == ".." || (comp.empty() && end == name.size())) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

int RecfileTrackedCount(const char* name) {
  char upper[kRecfileNameSize];
  CopyBounded(upper, sizeof upper, UpperText(name));
  for (auto& t : gTrackedFiles)
    if (t.uses > 0 && std::strcmp(t.name, upper) == 0) return t.uses;
  return 0;
}

RECFILE::RECFILE() {
  std::memset(Scratch, 0, sizeof Scratch);
  Name[0] = '\0';
}

RECFILE::~RECFILE() { Close(); }

int RECFILE::Open(const char* name, uint8_t mode) {
  Close();
  const char* fmode = FopenMode(mode);
  return Opened(name, mode, fmode && name && *name ? plat::OpenFile(name, fmode) : nullptr);
}

int RECFILE::CreateNew(const char* name, const std::string& host) {
  Close();
  return Opened(name, RF_CREATE, name && *name ? plat::CreateNewFile(name, host) : nullptr);
}

int RECFILE::Opened(const char* name, uint8_t mode, FILE* stream) {
  FailedFlag = 0;
  Mode = mode;
  LastOp = 0;
  EndMet = 0;
  Stream = stream;
  if (!Stream) {
    FailedFlag = 1;
    return 0;
  }
  WriteOkFlag = 1;
  Untouched = true;
  if (RecfileTrackingOn) {
    CopyBounded(Name, sizeof Name, UpperText(name));
    TrackOpen(Name);
  }
  return 1;
}

int RECFILE::OpenMemory(const char* bytes, size_t n) {
  Close();
  FailedFlag = 0;
  Mode = RF_READ;
  LastOp = 0;
  EndMet = 0;
  Stream = n > 0 ? fmemopen(const_cast<char*>(bytes), n, "rb") : nullptr;
  if (!Stream) {
    FailedFlag = 1;
    return 0;
  }
  WriteOkFlag = 1;
  Untouched = true;
  return 1;
}

int RECFILE::ReadWhole(std::string& out) {
  if (!Stream) {
    FailedFlag = 1;
    return 0;
  }
  PrepareRead();
  char block[16384];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, Stream)) > 0) out.append(block, got);
  EndMet = 1;
  return std::ferror(Stream) ? 0 : 1;
}

int RECFILE::UseBuffer(size_t bytes) {
  if (!Stream || !Untouched || bytes == 0) return 0;
  StreamBuffer.resize(bytes);
  if (std::setvbuf(Stream, StreamBuffer.data(), _IOFBF, bytes) != 0) {
    StreamBuffer = std::vector<char>();
    return 0;
  }
  // A stream takes one buffer, before anything else is done with it.
  Untouched = false;
  return 1;
}

void RECFILE::Close() {
  if (!Stream) return;
  std::fclose(Stream);
  Stream = nullptr;
  StreamBuffer = std::vector<char>();
  if (RecfileTrackingOn && Name[0]) TrackClose(Name);
  Name[0] = '\0';
}

void RECFILE::Flush() {
  // Buffered bytes that cannot be written are a failed write.
  if (Stream && std::fflush(Stream) != 0) WriteOkFlag = 0;
}

// The stream must be repositioned between reading and writing; every call
// also starts from a clean stream state, so an error never carries over.
void RECFILE::PrepareRead() {
  assert(Stream);
  Untouched = false;
  std::clearerr(Stream);
  if (LastOp == 2) std::fseek(Stream, 0, SEEK_CUR);
  LastOp = 1;
}

void RECFILE::PrepareWrite() {
  assert(Stream);
  Untouched = false;
  std::clearerr(Stream);
  if (LastOp == 1) std::fseek(Stream, 0, SEEK_CUR);
  LastOp = 2;
}

int32_t RECFILE::Tell() {
  if (!Stream) return 0;
  return static_cast<int32_t>(std::ftell(Stream));
}

void RECFILE::Seek(int32_t position) {
  if (!Stream) {
    FailedFlag = 1;
    return;
  }
  std::clearerr(Stream);
  Untouched = false;
  LastOp = 0;
  EndMet = 0;
  std::fseek(Stream, position, SEEK_SET);
  if (std::ftell(Stream) != position)
    FailedFlag = 1;
  else if (position == 0)
    FailedFlag = 0;
}

void RECFILE::SeekRecord(int32_t n) {
  long long pos = static_cast<long long>(n - 1) * RecordLength;
  if (pos < 0 || pos > INT32_MAX) {
    FailedFlag = 1;
    return;
  }
  Seek(static_cast<int32_t>(pos));
}

int32_t RECFILE::GetSize() {
  if (!Stream) return 0;
  std::clearerr(Stream);
  Untouched = false;
  LastOp = 0;
  std::fseek(Stream, 0, SEEK_END);
  return static_cast<int32_t>(std::ftell(Stream));
}

int RECFILE::ReadTo(char* dest, size_t size, char delimiter) {
  assert(dest || size == 0);
  if (size > 0) dest[0] = '\0';
  if (!Stream) {
    FailedFlag = 1;
    return FailedFlag;
  }
  PrepareRead();
  size_t stored = 0;
  bool any = false;
  bool lastStoredIsLast = false;  // the final byte read was kept
  int c;
  while ((c = std::getc(Stream)) != EOF) {
    any = true;
    if (c == static_cast<unsigned char>(delimiter)) break;
    if (size > 0 && stored < size - 1) {
      dest[stored++] = static_cast<char>(c);
      lastStoredIsLast = true;
    } else {
      lastStoredIsLast = false;
    }
  }
  // Only a read that found nothing at all reports the end, so a last line
  // without its line end is still seen by "read, test, stop" loops.
  EndMet = c == EOF;
  if (c == EOF && !any) FailedFlag = 1;
  if (stored > 0 && lastStoredIsLast && dest[stored - 1] == '\r') --stored;
  // The text and its terminator fit the caller's room.
  assert(size == 0 || stored < size);
  if (size > 0) dest[stored] = '\0';
  return FailedFlag;
}

char* RECFILE::ReadField(char* dest, size_t size) {
  ReadTo(dest, size, ',');
  return dest;
}

char* RECFILE::ReadNextField(char* dest, size_t size) { return ReadField(dest, size); }

int RECFILE::ReadIntField(int& value) {
  char buf[1000];
  ReadTo(buf, sizeof buf, ',');
  value = plat::ParseIntC(buf);
  return value;
}

int RECFILE::ReadQuotedText(char* dest, size_t size) {
  if (size > 0) dest[0] = '\0';
  if (!Stream) {
    FailedFlag = 1;
    return 0;
  }
  PrepareRead();
  if (std::getc(Stream) == EOF) {
    FailedFlag = 1;
    EndMet = 1;
    return 0;
  }
  ReadTo(dest, size, '"');
  return 1;
}

char* RECFILE::ReadQuotedField(char* dest, size_t size) {
  if (!ReadQuotedText(dest, size)) return dest;
  int c = std::getc(Stream);  // the comma
  if (c == '\r') std::getc(Stream);
  return dest;
}

char* RECFILE::ReadLine(char* dest, size_t size) {
  ReadTo(dest, size, '\n');
  return dest;
}

int RECFILE::ReadIntLine(int& value) {
  char buf[500];
  ReadTo(buf, sizeof buf, '\n');
  value = plat::ParseIntC(buf);
  return value;
}

double RECFILE::ReadDoubleLine(double& value) {
  char buf[500];
  ReadTo(buf, sizeof buf, '\n');
  value = plat::ParseDoubleC(buf);
  return value;
}

char* RECFILE::ReadQuotedLine(char* dest, size_t size) {
  if (!ReadQuotedText(dest, size)) return dest;
  int c;
  while ((c = std::getc(Stream)) != EOF && c != '\n') {
  }
  return dest;
}

int RECFILE::ReadUntil(std::string& out, size_t limit, char end, bool& any) {
  any = false;
  if (!Stream) {
    FailedFlag = 1;
    return 0;
  }
  PrepareRead();
  // A line is read byte by byte without taking the stream's lock for each
  // (an import reads every line of its source here), and kept in runs.
  char run[256];
  size_t held = 0, read = 0;
  size_t room = limit > out.size() ? limit - out.size() : 0;
  auto keep = [&]() {
    const size_t taken = std::min(held, room);
    out.append(run, taken);
    room -= taken;
    read += held;
    held = 0;
  };
  const int wanted = static_cast<unsigned char>(end);
  int c;
  int met = 0;
  flockfile(Stream);
  while ((c = getc_unlocked(Stream)) != EOF) {
    if (c == wanted) {
      met = 1;
      break;
    }
    run[held++] = static_cast<char>(c);
    if (held == sizeof run) keep();
  }
  funlockfile(Stream);
  keep();
  any = met || read > 0;
  EndMet = met ? 0 : 1;
  FailedFlag = met ? 0 : 1;
  return met;
}

int RECFILE::ReadChar() {
  if (!Stream) {
    FailedFlag = 1;
    return -1;
  }
  PrepareRead();
  int c = std::getc(Stream);
  EndMet = c == EOF;
  if (c == EOF) {
    FailedFlag = 1;
    return -1;
  }
  FailedFlag = 0;
  return c;
}

int RECFILE::SkipLine() {
  if (!Stream) {
    FailedFlag = 1;
    return 0;
  }
  PrepareRead();
  int c = 0;
  int count = 0;
  while (count < kRecfileScratchSize && (c = std::getc(Stream)) != EOF) {
    ++count;
    if (c == '\n') break;
  }
  EndMet = c == EOF;
  FailedFlag = (c == EOF && count == 0) ? 1 : 0;
  return FailedFlag ? 0 : 1;
}

char* RECFILE::ReadBytes(char* dest, size_t n) {
  if (!Stream) {
    FailedFlag = 1;
    return dest;
  }
  PrepareRead();
  size_t got = std::fread(dest, 1, n, Stream);
  EndMet = got < n;
  FailedFlag = got < n ? 1 : 0;
  return dest;
}

void RECFILE::ReadFixed60(void* record60) {
  unsigned char* out = static_cast<unsigned char*>(record60);
  size_t got = 0;
  if (Stream) {
    PrepareRead();
    got = std::fread(out, 1, kFontRecordSize, Stream);
  }
  if (got < kFontRecordSize) std::memset(out + got, 0, kFontRecordSize - got);
}

void RECFILE::ReadColourPair(COLOURPAIR& pair) {
  uint16_t* members[6] = {&pair.background.r, &pair.background.g, &pair.background.b,
                          &pair.foreground.r, &pair.foreground.g, &pair.foreground.b};
  for (uint16_t* m : members) {
    char buf[52];
    ReadTo(buf, sizeof buf, '\n');
    *m = static_cast<uint16_t>(plat::ParseIntC(buf));
  }
}

int RECFILE::Put(const void* bytes, size_t n) {
  if (!Stream) {
    WriteOkFlag = 0;
    return 0;
  }
  PrepareWrite();
  size_t put = n ? std::fwrite(bytes, 1, n, Stream) : 0;
  WriteOkFlag = (put == n && !std::ferror(Stream)) ? 1 : 0;
  return WriteOkFlag;
}

int RECFILE::WriteField(const char* text) {
  std::string s(text);
  s.push_back(',');
  return Put(s.data(), s.size());
}

int RECFILE::WriteQuotedField(const char* text) {
  std::string s = "\"";
  s += text;
  s += "\",";
  return Put(s.data(), s.size());
}

int RECFILE::WriteQuotedFieldN(const char* text, int n) {
  std::string s = "\"";
  if (n > 0) s.append(text, static_cast<size_t>(n));
  s += "\",";
  return Put(s.data(), s.size());
}

int RECFILE::WriteIntField(int value) {
  char buf[24];
  int n = plat::FormatC(buf, sizeof buf, "%d,", value);
  return Put(buf, static_cast<size_t>(n));
}

int RECFILE::WriteText(const char* text) { return Put(text, std::strlen(text)); }

int RECFILE::WriteChar(char c) { return Put(&c, 1); }

int RECFILE::WriteBytes(const void* bytes, size_t n) { return Put(bytes, n); }

int RECFILE::WriteLine(const char* text) {
  std::string s(text);
  s += "\r\n";
  return Put(s.data(), s.size());
}

int RECFILE::WriteIntLine(int value) {
  char buf[24];
  int n = plat::FormatC(buf, sizeof buf, "%d%s", value, "\r\n");
  return Put(buf, static_cast<size_t>(n));
}

int RECFILE::WriteDoubleLine(double value) {
  std::string s = plat::FormatCString("%f%s", value, "\r\n");
  return Put(s.data(), s.size());
}

int RECFILE::WriteQuotedLine(const char* text) {
  std::string s = "\"";
  s += text;
  s += "\"\r\n";
  return Put(s.data(), s.size());
}

void RECFILE::WriteFixed60(const void* record60) {
  if (!Stream) return;
  PrepareWrite();
  std::fwrite(record60, 1, kFontRecordSize, Stream);
}

void RECFILE::WriteColourPair(const COLOURPAIR& pair) {
  const uint16_t members[6] = {pair.background.r, pair.background.g, pair.background.b,
                               pair.foreground.r, pair.foreground.g, pair.foreground.b};
  for (uint16_t m : members) WriteIntLine(m);
}

int RECFILE::PadRecord() {
  if (RecordLength <= 0) return WriteOkFlag;
  const int32_t p = Tell();
  const int k = RecordLength - static_cast<int>(p % RecordLength) - 2;
  if (k < 0) {
    // The content already reaches into the last two bytes: padding would
    // run into the next record.
    WriteOkFlag = 0;
    return 0;
  }
  std::string pad;
  pad.reserve(static_cast<size_t>(k) + 2);
  while (static_cast<int>(pad.size()) < k) {
    size_t chunk = std::min<size_t>(static_cast<size_t>(k) - pad.size(), sizeof Scratch);
    std::memset(Scratch, ' ', chunk);
    pad.append(Scratch, chunk);
  }
  pad += "\r\n";
  // The padding ends the record exactly where the next one begins.
  assert((p + static_cast<int32_t>(pad.size())) % RecordLength == 0);
  return Put(pad.data(), pad.size());
}

// At least size bytes, the first kept of them kept; never cleared, as every
// byte used is read into first.
void RECFILE::GrowCopyBuffer(size_t size, size_t kept) {
  assert(kept <= CopySize && kept <= size);
  if (CopySize >= size) return;
  std::unique_ptr<char[]> bigger = std::make_unique_for_overwrite<char[]>(size);
  if (kept) std::memcpy(bigger.get(), CopyBuffer.get(), kept);
  CopyBuffer = std::move(bigger);
  CopySize = size;
}

int RECFILE::WriteBackupFileRecord(const char* name, const char* folder) {
  if (!SafeRelativeName(name)) return 0;
  std::string path = std::string(folder) + name;
  // Opened first and asked about only when that fails: one lookup a file.
  // A folder opens but its read fails, which refuses it as before.
  FILE* in = plat::OpenFile(path, "rb");
  if (!in) return plat::GetPathKind(path) == plat::PathKind::kNone ? 1 : 0;
  // Read whole into the kept buffer, doubled as needed, so that a file
  // is one read and one write rather than block by block.
  // Room for the size the file has now and a byte more, so that the read
  // ends short; a file that grows meanwhile is still read to its end.
  struct stat st;
  if (fstat(fileno(in), &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0)
    GrowCopyBuffer(static_cast<size_t>(st.st_size) + 1, 0);
  GrowCopyBuffer(static_cast<size_t>(kBackupCopyBlock), 0);
  size_t used = 0;
  for (;;) {
    if (used == CopySize) GrowCopyBuffer(CopySize * 2, used);
    const size_t got = std::fread(CopyBuffer.get() + used, 1, CopySize - used, in);
    used += got;
    if (used < CopySize) break;  // a short read: the end or an error
  }
  bool readOk = !std::ferror(in);
  std::fclose(in);
  if (!readOk) return 0;
  const char* bytes = CopyBuffer.get();
  int lines = 1;
  const char* end = bytes + used;
  for (const char* p = bytes; (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))); ++p)
    ++lines;
  int ok = WriteIntField(kBackupPlainFileKind);
  ok &= WriteIntField(lines);
  ok &= WriteLine(name);
  ok &= WriteBytes(bytes, used);
  ok &= WriteChar('\n');
  return ok;
}

int RECFILE::RestoreBackupFileRecord(const char* folder, char* nameOut, size_t nameSize) {
  int pieces = 0;
  ReadIntField(pieces);
  // Read wider than a name may be, so that a longer one is seen and
  // refused rather than cut to another name.
  char name[kRecfileNameSize * 4];
  ReadLine(name, sizeof name);
  if (nameOut && nameSize > 0) {
    size_t n = std::min(std::strlen(name), nameSize - 1);
    std::memcpy(nameOut, name, n);
    nameOut[n] = '\0';
  }
  if (!Stream || pieces < 1) return 0;
  // The stored bytes are the file followed by one separating LF: pieces
  // LF-ended runs in all. The separator is not part of the file.
  std::string content;
  PrepareRead();
  bool complete = true;
  for (int i = 0; i < pieces; ++i) {
    int c;
    while ((c = std::getc(Stream)) != EOF) {
      content.push_back(static_cast<char>(c));
      if (c == '\n') break;
    }
    if (c == EOF) {
      complete = false;
      break;
    }
  }
  if (!complete) {
    FailedFlag = 1;
    return 0;
  }
  content.pop_back();
  if (!SafeRelativeName(name)) return 0;

  std::string target = std::string(folder);
  if (!target.empty() && target.back() != '\\' && target.back() != '/') target.push_back('\\');
  target += name;
  // Sub-folders named by the record are created as needed.
  std::string targetFolder = target.substr(0, target.find_last_of("\\/") + 1);
  for (size_t i = 0; i < targetFolder.size(); ++i)
    if ((targetFolder[i] == '\\' || targetFolder[i] == '/') && i > 0)
      if (!plat::IsFolder(targetFolder.substr(0, i))) plat::CreateFolder(targetFolder.substr(0, i));
  std::string temp;
  FILE* out = plat::CreateTempFile(targetFolder.empty() ? "." : targetFolder, &temp);
  if (!out) return 0;
  bool ok = std::fwrite(content.data(), 1, content.size(), out) == content.size();
  ok = (std::fclose(out) == 0) && ok;
  if (!ok || !plat::RenameFile(temp, target)) {
    plat::DeleteFile(temp);
    return 0;
  }
  return 1;
}
