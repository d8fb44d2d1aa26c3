// Tests of RECFILE: readers and writers byte for byte, the end-of-file and
// failed-flag rules, fixed-length records, the backup record and its
// restore, open modes through the case-insensitive file layer.
#include "base/recfile.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Checks RECFILE from both sides: raw bytes are put in a file and read back through its readers,
// or its writers are run and the resulting file is compared byte for byte. OpenWith and Written
// carry those two directions, and the backup tests join them by restoring what was archived. Much
// depends on the failed flag, because an empty text can mean an empty line as well as the end of
// the file. The tracking switch is shared by the whole process and is turned off after each test.
class RecfileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<testsupport::TempFolder>("recfile_test");
    ASSERT_TRUE(temp_->Made());
    root_ = temp_->Path();
  }
  void TearDown() override {
    RecfileTrackingOn = 0;
    temp_.reset();
  }
  std::string Path(const std::string& name) { return root_ + "/" + name; }
  void Put(const std::string& name, const std::string& bytes) { temp_->Put(name, bytes); }
  std::string Get(const std::string& name) { return temp_->Read(name); }
  // Opens a file holding bytes for reading.
  void OpenWith(RECFILE& f, const std::string& bytes) {
    // Each call rewrites the same in.txt, so a reader opened by an earlier call must be finished
    // with by then.
    Put("in.txt", bytes);
    ASSERT_EQ(f.Open(Path("in.txt").c_str(), RF_READ), 1);
  }
  // Writes through a fresh file and returns its bytes.
  template <typename Fn>
  std::string Written(Fn fn) {
    RECFILE f;
    EXPECT_EQ(f.Open(Path("out.txt").c_str(), RF_CREATE), 1);
    fn(f);
    // Closed before the file is read back, so that bytes still held in a buffer are on disk.
    f.Close();
    return Get("out.txt");
  }
  std::unique_ptr<testsupport::TempFolder> temp_;
  std::string root_;
};

TEST_F(RecfileTest, FieldsRunOnAcrossLineEnds) {
  RECFILE f;
  OpenWith(f, "a,b,\r\nc,d,");
  char buf[20];
  EXPECT_STREQ(f.ReadField(buf), "a");
  EXPECT_STREQ(f.ReadField(buf), "b");
  // Only a comma ends a field. The line end is ordinary text to ReadField and turns up at the
  // front of the next field.
  EXPECT_STREQ(f.ReadField(buf), "\r\nc");
  EXPECT_STREQ(f.ReadNextField(buf), "d");
  EXPECT_EQ(f.Failed(), 0);
  // The comma after d was the last byte, so this read finds nothing and raises the flag; reading d
  // itself did not.
  EXPECT_STREQ(f.ReadField(buf), "");
  EXPECT_EQ(f.Failed(), 1);
}

TEST_F(RecfileTest, ReadLineTable) {
  struct Case {
    std::string bytes;
    std::string line;
  } cases[] = {{"abc\r\n", "abc"}, {"abc\n", "abc"}, {"ab\rc\r\n", "ab\rc"}, {"\r\n", ""}};
  for (const auto& c : cases) {
    RECFILE f;
    OpenWith(f, c.bytes);
    char buf[20];
    // A line ends at LF, and a CR just before it is dropped. The CR inside "ab\rc" stays.
    EXPECT_EQ(f.ReadLine(buf), c.line);
    // For the "\r\n" case the text is empty, as it is at the end of the file; only the flag tells
    // the two apart.
    EXPECT_EQ(f.Failed(), 0);
    EXPECT_STREQ(f.ReadLine(buf), "");
    EXPECT_EQ(f.Failed(), 1);
  }
  RECFILE empty;
  OpenWith(empty, "");
  char buf[4];
  EXPECT_STREQ(empty.ReadLine(buf), "");
  EXPECT_EQ(empty.Failed(), 1);
}

TEST_F(RecfileTest, TheReadTestStopLoopSeesALastLineWithoutLineEnd) {
  for (const std::string bytes : {"one\r\ntwo\r\nlast", "one\r\ntwo\r\nlast\r\n"}) {
    RECFILE f;
    OpenWith(f, bytes);
    std::vector<std::string> lines;
    for (;;) {
      char buf[20];
      f.ReadLine(buf);
      // The test belongs between the read and the use of the line. The flag rises only once a read
      // finds nothing, so testing before the read would add an empty line after "last\r\n".
      if (f.Failed()) break;
      lines.push_back(buf);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"one", "two", "last"})) << bytes;
  }
  // ReachedEnd tells a last line without its line end apart.
  RECFILE h;
  OpenWith(h, "a\r\nb");
  char line[8];
  h.ReadLine(line);
  EXPECT_EQ(h.ReachedEnd(), 0);
  h.ReadLine(line);
  EXPECT_STREQ(line, "b");
  EXPECT_EQ(h.Failed(), 0);
  EXPECT_EQ(h.ReachedEnd(), 1);
  // The same for numbers and fields.
  RECFILE g;
  OpenWith(g, "7\r\n8");
  int a = 0, b = 0;
  g.ReadIntLine(a);
  g.ReadIntLine(b);
  EXPECT_EQ(g.Failed(), 0);
  EXPECT_EQ(a + b, 15);
}

// ReadUntil against a plain model of it (each byte in turn), over the
// awkward inputs a clip source brings: CR LF, lone CRs, no last line end,
// NULs, high and control bytes, lines longer than the limit or than the
// reader's own runs, text already in the destination.
TEST_F(RecfileTest, ReadUntilMatchesAByteByByteModel) {
  std::string longLine(700, 'x');
  // A repeating alphabet shows a run that was lost, doubled or shifted, which 700 equal letters
  // would hide.
  for (size_t i = 0; i < longLine.size(); i++) longLine[i] = static_cast<char>('a' + i % 26);
  const std::string cases[] = {
      "",
      "\n",
      "one\r\ntwo\r\n",
      "one\rtwo\r\nthree",
      "\r\r\n\n\r",
      std::string("nul\0in\0\r\n\0", 10),
      "\xff\xfe\x80,\x01\x1f\x7f\r\n\xff",
      longLine + "\r\n" + longLine + longLine + "\n" + longLine,
      "ends in newline\n\n\n",
  };
  struct Way {
    size_t limit;
    std::string before;
  } ways[] = {{1 << 20, ""}, {5, ""}, {256, ""}, {257, ""}, {600, "ab"}, {3, "abcd"}};
  for (const std::string& bytes : cases)
    for (const Way& way : ways) {
      RECFILE f;
      OpenWith(f, bytes);
      size_t at = 0;
      // Twelve calls are more than the lines of the longest case, so the answer at the end of the
      // file is also checked when it is asked for repeatedly.
      for (int call = 0; call < 12; call++) {
        // The model.
        std::string want = way.before;
        // Tells an empty line from the end: "\n" gives met 1 and any true, the end gives met 0 and
        // any false, and a last text without LF gives met 0 and any true.
        bool wantAny = false;
        int wantMet = 0;
        while (at < bytes.size()) {
          const char c = bytes[at++];
          wantAny = true;
          if (c == '\n') {
            wantMet = 1;
            break;
          }
          // The limit counts the whole destination, not just the new bytes: with "ab" in it and a
          // limit of 600, 598 more fit; with "abcd" and a limit of 3, none do. The rest of the
          // line is consumed all the same. A CR before the LF is kept, unlike in ReadLine.
          if (want.size() < way.limit) want.push_back(c);
        }
        std::string got = way.before;
        // Starts as true so that ReadUntil has to write false itself when it finds nothing.
        bool any = true;
        const int met = f.ReadUntil(got, way.limit, '\n', any);
        const std::string where = "case of " + std::to_string(bytes.size()) + " bytes, limit " +
                                  std::to_string(way.limit) + ", call " + std::to_string(call);
        ASSERT_EQ(met, wantMet) << where;
        ASSERT_EQ(got, want) << where;
        ASSERT_EQ(any, wantAny) << where;
        // The flag rises whenever no LF was met, even if bytes were delivered, as for "three" in
        // "one\rtwo\r\nthree". ReadLine leaves it down in that situation, so the two need
        // different loops.
        ASSERT_EQ(f.Failed(), wantMet ? 0 : 1) << where;
        ASSERT_EQ(f.ReachedEnd(), wantMet ? 0 : 1) << where;
        // However many bytes the reader fetches at a time, the position it reports must stand
        // right behind the last byte consumed.
        ASSERT_EQ(f.Tell(), static_cast<int32_t>(at)) << where;
      }
    }
  // Reads by the byte and by the line share one position.
  RECFILE g;
  OpenWith(g, "ab\ncd\n");
  EXPECT_EQ(g.ReadChar(), 'a');
  std::string line;
  bool any = false;
  EXPECT_EQ(g.ReadUntil(line, 100, '\n', any), 1);
  EXPECT_EQ(line, "b");
  EXPECT_EQ(g.ReadChar(), 'c');
  g.Seek(0);
  // ReadUntil appends to its destination, so without this the result would be "bab".
  line.clear();
  EXPECT_EQ(g.ReadUntil(line, 100, '\n', any), 1);
  EXPECT_EQ(line, "ab");
}

TEST_F(RecfileTest, LongTextsAreConsumedWholeAndCutToTheDestination) {
  RECFILE f;
  OpenWith(f, std::string(2000, '7') + "\r\nnext\r\n" + std::string(30, 'x') + "\r\ntail\r\n");
  int n = 0;
  f.ReadIntLine(n);  // keeps 499 digits: saturates, but consumes the line
  EXPECT_GT(n, 0);
  char small[8];
  EXPECT_STREQ(f.ReadLine(small), "next");
  // Eight bytes hold seven letters and the NUL. The other 23 letters are thrown away with the
  // line, so the next read starts at "tail".
  EXPECT_STREQ(f.ReadLine(small), "xxxxxxx");
  EXPECT_STREQ(f.ReadLine(small), "tail");
}

TEST_F(RecfileTest, QuotedReaders) {
  RECFILE f;
  OpenWith(f, "\"x y\",more\r\n\"q\"\r\nnext\r\n\"abc\" junk\r\nend\r\n");
  char buf[20];
  // The comma after the closing quote is consumed too, so the next read begins at "more".
  EXPECT_STREQ(f.ReadQuotedField(buf), "x y");
  EXPECT_STREQ(f.ReadLine(buf), "more");
  EXPECT_STREQ(f.ReadQuotedField(buf), "q");  // ends its line: CR LF consumed
  EXPECT_STREQ(f.ReadLine(buf), "next");
  // Whatever stands between the closing quote and the line end is dropped, here " junk".
  EXPECT_STREQ(f.ReadQuotedLine(buf), "abc");
  EXPECT_STREQ(f.ReadLine(buf), "end");
  EXPECT_STREQ(f.ReadQuotedLine(buf), "");
  EXPECT_EQ(f.Failed(), 1);
}

TEST_F(RecfileTest, ReadCharTellsByte255FromTheEnd) {
  RECFILE f;
  // The literal is in two parts because a hex escape runs on over further hex digits, and the a
  // would be taken as one.
  OpenWith(f, "\xFF" "a");
  // The byte comes back unsigned. As a signed char it would be -1, which is the answer for the end
  // of the file.
  EXPECT_EQ(f.ReadChar(), 255);
  EXPECT_EQ(f.Failed(), 0);
  EXPECT_EQ(f.ReadChar(), 'a');
  EXPECT_EQ(f.ReadChar(), -1);
  EXPECT_EQ(f.Failed(), 1);
}

TEST_F(RecfileTest, SeekRulesForTheFailedFlag) {
  RECFILE f;
  OpenWith(f, "abc\r\n");
  char buf[8];
  f.ReadLine(buf);
  // The file has one line, so this second read finds nothing and raises the flag that the seeks
  // are tried on.
  f.ReadLine(buf);
  ASSERT_EQ(f.Failed(), 1);
  f.Seek(1);
  EXPECT_EQ(f.Failed(), 1);  // another position leaves it
  f.Seek(0);
  EXPECT_EQ(f.Failed(), 0);
  f.Seek(-4);  // cannot land there
  EXPECT_EQ(f.Failed(), 1);
  EXPECT_EQ(f.GetSize(), 5);
  EXPECT_EQ(f.Tell(), 5);  // GetSize stays at the end
  // There is nothing to skip, because GetSize has left the position at the end.
  EXPECT_EQ(f.SkipLine(), 0);
}

TEST_F(RecfileTest, SkipLineAndReadBytes) {
  RECFILE f;
  OpenWith(f, "skip me\r\nABCDEF");
  EXPECT_EQ(f.SkipLine(), 1);
  char buf[8] = {};
  f.ReadBytes(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "ABCD");
  EXPECT_EQ(f.Failed(), 0);
  // Asks for four bytes where two are left. E and F are delivered but the flag still rises: a
  // short block counts as failed, while a last line without its line end does not.
  f.ReadBytes(buf, 4);
  EXPECT_EQ(std::string(buf, 2), "EF");
  EXPECT_EQ(f.Failed(), 1);
}

TEST_F(RecfileTest, WritersByteForByte) {
  struct Case {
    const char* name;
    void (*write)(RECFILE&);
    // A std::string with an explicit length, because some rows hold NULs: the four bytes a, NUL,
    // space and c, with two quotes and a comma, make 7.
    std::string bytes;
  } cases[] = {
      {"field", [](RECFILE& f) { f.WriteField("abc"); }, "abc,"},
      {"quoted field", [](RECFILE& f) { f.WriteQuotedField(""); }, "\"\","},
      {"quoted n", [](RECFILE& f) { f.WriteQuotedFieldN("a\0 c", 4); }, std::string("\"a\0 c\",", 7)},
      {"int field", [](RECFILE& f) { f.WriteIntField(-5); }, "-5,"},
      {"text", [](RECFILE& f) { f.WriteText("t"); }, "t"},
      {"char", [](RECFILE& f) { f.WriteChar('\xFF'); }, "\xFF"},
      {"bytes", [](RECFILE& f) { f.WriteBytes("\0\n", 2); }, std::string("\0\n", 2)},
      {"line", [](RECFILE& f) { f.WriteLine("x"); }, "x\r\n"},
      {"int line", [](RECFILE& f) { f.WriteIntLine(42); }, "42\r\n"},
      {"double line", [](RECFILE& f) { f.WriteDoubleLine(2.5); }, "2.500000\r\n"},
      {"double line neg", [](RECFILE& f) { f.WriteDoubleLine(-0.0000004); }, "-0.000000\r\n"},
      {"quoted line", [](RECFILE& f) { f.WriteQuotedLine("q"); }, "\"q\"\r\n"},
      {"colour pair",
       [](RECFILE& f) { f.WriteColourPair(COLOURPAIR{{255, 0, 7}, {1, 2, 300}}); },
       "255\r\n0\r\n7\r\n1\r\n2\r\n300\r\n"},
  };
  for (const auto& c : cases) {
    std::string got = Written([&](RECFILE& f) {
      c.write(f);
      // Asked inside the callback, while the file is still open.
      EXPECT_EQ(f.WriteOk(), 1) << c.name;
    });
    EXPECT_EQ(got, c.bytes) << c.name;
  }
}

TEST_F(RecfileTest, FontRecordAndColourPairRoundTrip) {
  unsigned char font[60];
  for (int i = 0; i < 60; ++i) font[i] = static_cast<unsigned char>(i * 7);  // holds 10 and 13
  COLOURPAIR pair{{10, 20, 30}, {40, 50, 60}};
  std::string bytes = Written([&](RECFILE& f) {
    f.WriteFixed60(font);
    f.WriteColourPair(pair);
  });
  // The 60 bytes are written raw with no line end after them. The pair adds six numbers of two
  // digits, each with CR LF, so 6 * 4 = 24.
  ASSERT_EQ(bytes.size(), 60u + 24u);
  EXPECT_EQ(std::memcmp(bytes.data(), font, 60), 0);
  RECFILE f;
  ASSERT_EQ(f.Open(Path("out.txt").c_str(), RF_READ), 1);
  unsigned char back[60];
  f.ReadFixed60(back);
  COLOURPAIR readPair;
  f.ReadColourPair(readPair);
  EXPECT_EQ(std::memcmp(back, font, 60), 0);
  EXPECT_EQ(readPair, pair);
}

TEST_F(RecfileTest, FixedRecordsEndExactlyOnTheirBoundary) {
  std::string bytes = Written([](RECFILE& f) {
    f.SetRecordLength(100);
    // Records are numbered from 1, and record n starts at (n - 1) * 100: record 3 starts at 200.
    f.SeekRecord(1);
    f.WriteText(std::string(98, 'a').c_str());
    // 98 letters and CR LF fill the 100 bytes exactly, so no spaces are added.
    EXPECT_EQ(f.PadRecord(), 1);
    EXPECT_EQ(f.Tell(), 100);
    f.SeekRecord(3);
    EXPECT_EQ(f.Tell(), 200);
    // Ten characters leave room for 88 spaces before CR LF. Record 3 is written ahead of record 2,
    // so that an overflow of record 2 would have something to damage.
    f.WriteText("0123456789");
    EXPECT_EQ(f.PadRecord(), 1);
    EXPECT_EQ(f.Tell(), 300);
    f.SeekRecord(2);
    f.WriteText(std::string(99, 'b').c_str());  // no room for CR LF
    // The 99 letters reach position 199 and leave one byte where CR LF needs two. PadRecord then
    // writes nothing, does not move, and makes WriteOk report the failure.
    EXPECT_EQ(f.PadRecord(), 0);
    EXPECT_EQ(f.WriteOk(), 0);
    EXPECT_EQ(f.Tell(), 199);
  });
  ASSERT_EQ(bytes.size(), 300u);
  EXPECT_EQ(bytes.substr(0, 100), std::string(98, 'a') + "\r\n");
  EXPECT_EQ(bytes.substr(200), "0123456789" + std::string(88, ' ') + "\r\n");
  EXPECT_EQ(bytes[199], '\0');  // record 3 untouched by record 2's overflow
  EXPECT_EQ(bytes.substr(100, 99), std::string(99, 'b'));
}

TEST_F(RecfileTest, NumbersAreReadLikeTheProgramWroteThem) {
  RECFILE f;
  OpenWith(f, " -12abc,x,1.5e2\r\n2,5\r\n");
  int i = 9;
  // Leading blanks are skipped and the number stops at the first letter, but the field is consumed
  // up to its comma, so the next read starts at x.
  EXPECT_EQ(f.ReadIntField(i), -12);
  // A field without digits gives 0; the value already in the variable is not kept.
  EXPECT_EQ(f.ReadIntField(i), 0);
  double d = 0;
  EXPECT_DOUBLE_EQ(f.ReadDoubleLine(d), 150.0);
  EXPECT_DOUBLE_EQ(f.ReadDoubleLine(d), 2.0);  // a comma is no decimal point
}

TEST_F(RecfileTest, OpenModesThroughTheFileLayer) {
  Put("Mixed.DAT", "0123456789");
  RECFILE f;
  EXPECT_EQ(f.Open((root_ + "\\missing.dat").c_str(), RF_READ), 0);
  EXPECT_EQ(f.Failed(), 1);
  // The mode asked for is remembered even though the open failed.
  EXPECT_EQ(f.GetMode(), RF_READ);
  // The same object can be opened again after a failed open, and a successful open lowers the
  // flag.
  ASSERT_EQ(f.Open((root_ + "\\MIXED.dat").c_str(), RF_UPDATE), 1);
  EXPECT_EQ(f.Failed(), 0);
  char buf[4];
  f.ReadBytes(buf, 2);
  // No Seek is made between the read and the write. Two bytes were read, so "ab" must land on
  // bytes 2 and 3, even if the stream has fetched more than that.
  f.WriteText("ab");  // in place, after what was read
  f.Seek(0);
  f.ReadBytes(buf, 4);
  EXPECT_EQ(std::string(buf, 4), "01ab");
  f.Close();
  EXPECT_EQ(Get("Mixed.DAT"), "01ab456789");

  ASSERT_EQ(f.Open((root_ + "/mixed.dat").c_str(), RF_APPEND), 1);
  f.WriteLine("end");
  f.Close();
  EXPECT_EQ(Get("Mixed.DAT"), "01ab456789end\r\n");

  // Must empty the existing Mixed.DAT and not make a second file beside it, which a file system
  // that tells case apart would allow.
  ASSERT_EQ(f.Open((root_ + "/MIXED.DAT").c_str(), RF_CREATE), 1);
  f.Close();
  EXPECT_EQ(Get("Mixed.DAT"), "");

  ASSERT_EQ(f.Open(Path("Mixed.DAT").c_str(), RF_READ), 1);
  EXPECT_EQ(f.WriteLine("no"), 0);  // read-only stream
  EXPECT_EQ(f.WriteOk(), 0);
  f.ReadLine(buf);  // the stream stays usable
  // The file was emptied above, so the flag here is the ordinary answer for the end of the file.
  EXPECT_EQ(f.Failed(), 1);
}

TEST_F(RecfileTest, BackupRecordByteForByte) {
  Put("notes.txt", "a\r\nb\r\n");
  std::string bytes = Written([&](RECFILE& f) {
    EXPECT_EQ(f.WriteBackupFileRecord("notes.txt", (root_ + "/").c_str()), 1);
    // A file that is not there adds no bytes and still counts as success.
    EXPECT_EQ(f.WriteBackupFileRecord("absent.txt", (root_ + "/").c_str()), 1);
    fs::create_directory(Path("sub"));
    EXPECT_EQ(f.WriteBackupFileRecord("sub", (root_ + "/").c_str()), 0);  // a folder adds nothing
  });
  // A record is the kind, a line count, the name with CR LF, the raw bytes and one more LF. The
  // count is the LFs in the file plus one, here 2 + 1 = 3. With the added LF the body holds
  // exactly that many, so its end can be found by counting.
  EXPECT_EQ(bytes, "0,3,notes.txt\r\na\r\nb\r\n\n");
}

TEST_F(RecfileTest, ALargerStreamBufferIsTakenOnlyBeforeFirstUseAndChangesNoByte) {
  // Pieces smaller than, as large as and larger than the buffer, so that
  // it is filled, flushed and bypassed.
  const std::vector<std::string> pieces = {"0,", "12345\r\n", std::string(64, 'a'), std::string(200, 'b'), "c",
                                           std::string(63, 'd'), std::string(129, '\0')};
  auto writeAll = [&](RECFILE& f) {
    for (const std::string& p : pieces) EXPECT_EQ(f.WriteBytes(p.data(), p.size()), 1);
    EXPECT_EQ(f.WriteIntLine(7), 1);
  };
  // The same writes without a buffer of their own serve as the expected result; a buffer may
  // change when bytes are written but not which ones.
  const std::string plain = Written(writeAll);
  EXPECT_EQ(Written([&](RECFILE& f) {
              EXPECT_EQ(f.UseBuffer(64), 1);
              writeAll(f);
            }),
            plain);
  struct CASE {
    const char* what;
    void (*before)(RECFILE&);
  } late[] = {{"after a write", [](RECFILE& f) { f.WriteChar('x'); }},
              {"after a read", [](RECFILE& f) { f.ReadChar(); }},
              {"after a seek", [](RECFILE& f) { f.Seek(0); }},
              {"after the size was asked", [](RECFILE& f) { f.GetSize(); }},
              {"once closed", [](RECFILE& f) { f.Close(); }}};
  for (const CASE& c : late) {
    SCOPED_TRACE(c.what);
    RECFILE f;
    ASSERT_EQ(f.Open(Path("late.txt").c_str(), RF_CREATE), 1);
    // Each of these uses up the chance: a buffer can only be given to a stream that has not been
    // touched since it was opened.
    c.before(f);
    EXPECT_EQ(f.UseBuffer(64), 0);
  }
  // A file opened again starts with the stream's own buffer and may take one.
  RECFILE f;
  ASSERT_EQ(f.Open(Path("again.txt").c_str(), RF_CREATE), 1);
  ASSERT_EQ(f.UseBuffer(64), 1);
  f.WriteLine("first");
  // Opened again without a Close. The first line must reach the file before the new stream appends
  // to it.
  ASSERT_EQ(f.Open(Path("again.txt").c_str(), RF_APPEND), 1);
  // A refused size does not use up the one chance, as the next call shows.
  EXPECT_EQ(f.UseBuffer(0), 0);
  EXPECT_EQ(f.UseBuffer(32), 1);
  EXPECT_EQ(f.UseBuffer(16), 0);  // one buffer a stream
  // 100 letters and CR LF are more than the 32 bytes of the buffer, so the line cannot simply wait
  // in it.
  f.WriteLine(std::string(100, 'z').c_str());
  f.Close();
  EXPECT_EQ(Get("again.txt"), "first\r\n" + std::string(100, 'z') + "\r\n");
}

TEST_F(RecfileTest, ABackupRecordTakesAFileWholeWhenItHoldsMoreThanItsSizeSaid) {
  // A pipe tells no size: its bytes arrive while the record is read, well
  // past the first copy block, and must come out whole and in order.
  ASSERT_EQ(::mkfifo(Path("pipe").c_str(), 0600), 0);
  std::string sent;
  // A space after each third number and LF after the others, so the lines differ in length and the
  // last number, 8999, is followed by LF.
  for (int i = 0; i < 9000; ++i) sent += std::to_string(i) + (i % 3 ? "\n" : " ");
  // Makes sure the pipe brings more than two copy blocks, should the block size be changed.
  ASSERT_GT(sent.size(), static_cast<size_t>(2 * kBackupCopyBlock));
  // Opening a pipe normally waits for the other end, so writer and reader in one thread would wait
  // for ever.
  std::thread writer([&] {
    std::ofstream out(Path("pipe"), std::ios::binary);
    // Flushed in pieces of 1000 bytes, so a read may bring less than it asked for without being at
    // the end.
    for (size_t at = 0; at < sent.size(); at += 1000) out << sent.substr(at, 1000) << std::flush;
  });
  const std::string bytes = Written([&](RECFILE& f) {
    EXPECT_EQ(f.WriteBackupFileRecord("pipe", (root_ + "/").c_str()), 1);
  });
  // The thread uses sent and must be over before the test leaves that string's scope.
  writer.join();
  // The LFs plus one, as in the other records: 6000 of the 9000 numbers are followed by LF, so
  // 6001.
  const long lines = std::count(sent.begin(), sent.end(), '\n') + 1;
  EXPECT_EQ(bytes, "0," + std::to_string(lines) + ",pipe\r\n" + sent + "\n");
}

TEST_F(RecfileTest, BackupThenRestoreGivesBackTheExactBytes) {
  std::string large;  // several times the first copy buffer
  for (int i = 0; i < 6000; ++i) large += "line " + std::to_string(i) + "\r\n";
  // The short file after the large one shows nothing of the kept buffer leaks.
  const std::vector<std::string> contents = {
      "", "a", "a\r\nb\r\n", "no final line end", "\n\n", std::string("\xFF\0\r\n\x1A", 5), large, "b"};
  fs::create_directory(Path("src"));
  fs::create_directory(Path("dst"));
  for (size_t i = 0; i < contents.size(); ++i)
    std::ofstream(Path("src/f" + std::to_string(i)), std::ios::binary) << contents[i];
  std::ofstream(Path("dst/F2"), std::ios::binary) << "stale";  // replaced, whatever its case
  {
    // The inner block ends the life of this archive, which closes it before the file is opened for
    // reading.
    RECFILE archive;
    ASSERT_EQ(archive.Open(Path("backup.arc").c_str(), RF_CREATE), 1);
    for (size_t i = 0; i < contents.size(); ++i) {
      std::string name = "f";
      name += std::to_string(i);
      ASSERT_EQ(archive.WriteBackupFileRecord(name.c_str(), (root_ + "\\src\\").c_str()), 1);
    }
  }
  RECFILE archive;
  ASSERT_EQ(archive.Open(Path("backup.arc").c_str(), RF_READ), 1);
  for (size_t i = 0; i < contents.size(); ++i) {
    int kind = -1;
    // The caller reads the kind; RestoreBackupFileRecord takes over at the line count, so it must
    // be called with the position right behind the first comma.
    archive.ReadIntField(kind);
    ASSERT_EQ(kind, kBackupPlainFileKind);
    char name[40];
    ASSERT_EQ(archive.RestoreBackupFileRecord((root_ + "\\dst\\").c_str(), name, sizeof name), 1);
    EXPECT_EQ(name, "f" + std::to_string(i));
  }
  for (size_t i = 0; i < contents.size(); ++i) {
    // The restored f2 goes into the existing F2, which keeps its spelling on disk.
    std::string n = i == 2 ? "F2" : "f" + std::to_string(i);
    EXPECT_EQ(Get("dst/" + n), contents[i]) << n;
  }
  // The exact count also shows that f2 was not put beside F2.
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("dst")), fs::directory_iterator()),
            static_cast<long>(contents.size()));  // no temporary files left
}

TEST_F(RecfileTest, RestoreRefusesNamesOutsideItsFolderAndStaysInStep) {
  Put("evil.arc", "0,2,..\\escaped.txt\r\nx\r\n\n0,1,ok.txt\r\nfine\n");
  fs::create_directory(Path("dst"));
  RECFILE archive;
  ASSERT_EQ(archive.Open(Path("evil.arc").c_str(), RF_READ), 1);
  int kind;
  archive.ReadIntField(kind);
  // The name is refused, but the two lines of the body are still read past, so the next field is
  // the kind of the following record.
  EXPECT_EQ(archive.RestoreBackupFileRecord((root_ + "/dst/").c_str()), 0);
  archive.ReadIntField(kind);
  EXPECT_EQ(archive.RestoreBackupFileRecord((root_ + "/dst/").c_str()), 1);
  EXPECT_FALSE(fs::exists(Path("escaped.txt")));
  EXPECT_EQ(Get("dst/ok.txt"), "fine");
  // A record cut short restores nothing.
  Put("short.arc", "0,3,cut.txt\r\nonly one\n");
  ASSERT_EQ(archive.Open(Path("short.arc").c_str(), RF_READ), 1);
  archive.ReadIntField(kind);
  // The header promises three lines and the body has one. The file must not appear with the part
  // that was there.
  EXPECT_EQ(archive.RestoreBackupFileRecord((root_ + "/dst/").c_str()), 0);
  EXPECT_FALSE(fs::exists(Path("dst/cut.txt")));
}

TEST_F(RecfileTest, HostileEntryNamesAreRefusedNeverCut) {
  fs::create_directory(Path("dst"));
  // 304 characters with the ending. A name cut to fit would be a different name, and could fall on
  // some other file.
  const std::string longName = std::string(300, 'n') + ".txt";
  struct {
    const char* what;
    std::string name;
  } table[] = {
      {"carriage return inside", "a\rb.txt"},
      {"tab", "tab\there.txt"},
      {"bell", "bell\x07.txt"},
      {"delete byte", "del\x7f.txt"},
      {"too long to hold", longName},
      {"one byte more than a name holds", std::string(256, 'm')},
      {"parent folder", "..\\up.txt"},
      {"absolute", "/abs.txt"},
  };
  for (const auto& row : table) {
    // The good record behind the refused one shows whether the archive was read on to the right
    // place.
    Put("h.arc", "0,1," + row.name + "\r\nx\n0,1,ok.txt\r\nfine\n");
    // Left over from the row before, this file would let the checks below pass without a restore.
    fs::remove(Path("dst/ok.txt"));
    RECFILE archive;
    ASSERT_EQ(archive.Open(Path("h.arc").c_str(), RF_READ), 1);
    int kind;
    archive.ReadIntField(kind);
    EXPECT_EQ(archive.RestoreBackupFileRecord((root_ + "/dst/").c_str()), 0) << row.what;
    archive.ReadIntField(kind);
    EXPECT_EQ(archive.RestoreBackupFileRecord((root_ + "/dst/").c_str()), 1) << row.what << ": still in step";
    EXPECT_EQ(Get("dst/ok.txt"), "fine") << row.what;
    // Only ok.txt may be there, so the refused entry did not appear under a shortened or altered
    // name either.
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("dst")), fs::directory_iterator()), 1) << row.what;
  }
  // Nor are such names written into an archive.
  Put("src/plain.txt", "p");
  RECFILE out;
  ASSERT_EQ(out.Open(Path("w.arc").c_str(), RF_CREATE), 1);
  for (const std::string& name : {std::string("line\nfeed.txt"), std::string("cr\r.txt"), longName})
    EXPECT_EQ(out.WriteBackupFileRecord(name.c_str(), (root_ + "/src/").c_str()), 0) << name.substr(0, 20);
  // The refusals leave the archive usable for further records.
  EXPECT_EQ(out.WriteBackupFileRecord("plain.txt", (root_ + "/src/").c_str()), 1);
}

TEST_F(RecfileTest, OpenFileTrackingCountsUsesWhileSwitchedOn) {
  Put("t.txt", "x");
  RECFILE a, b;
  ASSERT_EQ(a.Open(Path("t.txt").c_str(), RF_READ), 1);
  EXPECT_EQ(RecfileTrackedCount(Path("t.txt").c_str()), 0);  // off as built
  // Closed before the switch is turned on, so the tracking does not see a close whose open it
  // never counted.
  a.Close();
  RecfileTrackingOn = 1;
  ASSERT_EQ(a.Open(Path("t.txt").c_str(), RF_READ), 1);
  ASSERT_EQ(b.Open(Path("t.txt").c_str(), RF_READ), 1);
  // Two open objects on one file count as two uses, and the path is compared without regard to
  // case.
  EXPECT_EQ(RecfileTrackedCount(Path("T.TXT").c_str()), 2);
  a.Close();
  // Each Close takes off one use; the file stays listed while another object has it open.
  EXPECT_EQ(RecfileTrackedCount(Path("t.txt").c_str()), 1);
  b.Close();
  EXPECT_EQ(RecfileTrackedCount(Path("t.txt").c_str()), 0);
}

}  // namespace
