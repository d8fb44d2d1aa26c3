// Collection lines, their one CSV writer and reader (with a quick reader of
// the writer's own form, which hands anything else to it), and consolidation.
#include "vetting/collection.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "platform/files.h"

namespace vetting {

namespace {

// Whether the text holds a byte that only a quoted field can carry. One
// pass over the text (a search for any of four bytes asks for each byte).
bool NeedsQuotes(std::string_view text) {
  for (const char c : text)
    if (c == ',' || c == '"' || c == '\r' || c == '\n') return true;
  return false;
}

}  // namespace

void AppendCsvField(std::string& out, std::string_view text, bool quoted) {
  if (!quoted && NeedsQuotes(text)) quoted = true;
  if (!quoted) {
    out.append(text);
    return;
  }
  out.push_back('"');
  // Runs between quotes go in whole; each quote is doubled.
  for (size_t at = 0;;) {
    const size_t quote = text.find('"', at);
    if (quote == std::string_view::npos) {
      out.append(text.substr(at));
      break;
    }
    out.append(text.substr(at, quote + 1 - at));
    out.push_back('"');
    at = quote + 1;
  }
  out.push_back('"');
}

namespace {

// Reads the field that starts at i into f (whose text is empty) and returns
// where it ends: at its comma or at the end of the line.
size_t ReadCsvField(std::string_view line, size_t i, CSVFIELD& f) {
  const size_t n = line.size();
  // The index of the next comma at or after i, or the end.
  auto comma = [&](size_t from) {
    const size_t c = line.find(',', from);
    return c == std::string_view::npos ? n : c;
  };
  if (i < n && line[i] == '"') {
    f.Quoted = true;
    ++i;
    while (i < n) {
      const size_t quote = line.find('"', i);
      if (quote == std::string_view::npos) {
        f.Text.append(line.substr(i));
        i = n;
        break;
      }
      f.Text.append(line.substr(i, quote - i));
      if (quote + 1 < n && line[quote + 1] == '"') {
        f.Text.push_back('"');
        i = quote + 2;
        continue;
      }
      i = quote + 1;
      break;
    }
    // Anything between a closing quote and the comma belongs to the field.
    const size_t end = comma(i);
    f.Text.append(line.substr(i, end - i));
    return end;
  }
  const size_t end = comma(i);
  f.Text.assign(line.substr(i, end - i));
  return end;
}

}  // namespace

std::vector<CSVFIELD> SplitCsvLine(std::string_view line) {
  std::vector<CSVFIELD> fields;
  fields.reserve(kCollectionFields);
  for (size_t i = 0;;) {
    CSVFIELD f;
    i = ReadCsvField(line, i, f);
    fields.push_back(std::move(f));
    if (i >= line.size()) break;
    ++i;  // the comma
  }
  return fields;
}

std::string COLLECTIONLINE::Text() const {
  std::string out;
  for (int i = 0; i < kCollectionFields; ++i) {
    if (i) out.push_back(',');
    AppendCsvField(out, Field[i].Text, Field[i].Quoted);
  }
  return out;
}

COLLECTIONLINE COLLECTIONLINE::Parse(std::string_view line) {
  COLLECTIONLINE l;
  ParseInto(line, l);
  return l;
}

void COLLECTIONLINE::ParseInto(std::string_view line, COLLECTIONLINE& l) {
  for (CSVFIELD& f : l.Field) {
    f.Text.clear();
    f.Quoted = false;
  }
  // Straight into the eleven fields; any after them are not read.
  for (size_t i = 0, k = 0; k < l.Field.size(); ++k) {
    i = ReadCsvField(line, i, l.Field[k]);
    if (i >= line.size()) break;
    ++i;  // the comma
  }
}

namespace {

CSVFIELD Plain(std::string_view t) { return CSVFIELD{std::string(t), false}; }
CSVFIELD Quoted(std::string_view t) { return CSVFIELD{std::string(t), true}; }
const CSVFIELD kEmptyQuoted{std::string(), true};

}  // namespace

COLLECTIONLINE BillItemLine(std::string_view ref, std::string_view description, std::string_view unit,
                            std::string_view qty, std::string_view rate, std::string_view cost) {
  COLLECTIONLINE l;
  l.Field = {Plain(ref), Plain("B"), kEmptyQuoted, kEmptyQuoted, Quoted(description), Plain(unit),
             Plain(qty), Plain(rate),  Plain(cost),  Plain(rate),  Plain(cost)};
  return l;
}

COLLECTIONLINE DescriptionLine(std::string_view ref, std::string_view description) {
  COLLECTIONLINE l;
  l.Field = {Plain(ref), Plain("B"), kEmptyQuoted, kEmptyQuoted, Quoted(description), kEmptyQuoted,
             kEmptyQuoted, kEmptyQuoted, kEmptyQuoted, kEmptyQuoted, kEmptyQuoted};
  return l;
}

COLLECTIONLINE SeparatorLine() {
  COLLECTIONLINE l;
  l.Field = {kEmptyQuoted, kEmptyQuoted, kEmptyQuoted, kEmptyQuoted, kEmptyQuoted, Plain(""),
             kEmptyQuoted, kEmptyQuoted, kEmptyQuoted, kEmptyQuoted, kEmptyQuoted};
  return l;
}

COLLECTIONLINE HeaderLine(std::string_view ref, std::string_view description, std::string_view unit,
                          std::string_view qty) {
  COLLECTIONLINE l;
  l.Field = {Plain(ref), Plain("B"), kEmptyQuoted, kEmptyQuoted, Quoted(description), Plain(unit),
             Plain(qty), kEmptyQuoted, kEmptyQuoted, kEmptyQuoted, Plain("")};
  return l;
}

COLLECTIONLINE ResourceLine(std::string_view ref, std::string_view kind, std::string_view code,
                            std::string_view type, std::string_view description, std::string_view unit,
                            std::string_view qty, std::string_view rate, std::string_view amount) {
  COLLECTIONLINE l;
  l.Field = {Plain(ref), Plain(kind), Plain(code), Plain(type), Quoted(description), Plain(unit),
             Plain(qty), Plain(rate), Plain(amount), Plain(rate), Plain(amount)};
  return l;
}

namespace {

// The bytes only a quoted field can carry, by byte: one look-up a byte.
constexpr std::array<bool, 256> kNeedsQuotes = [] {
  std::array<bool, 256> t{};
  t[','] = t['"'] = t['\r'] = t['\n'] = true;
  return t;
}();

// AppendCsvField into room of at least 2 * text.size() + 2 bytes at w;
// returns the end. Copied while looked at: most fields need no quotes.
char* PutCsvField(char* w, std::string_view text, bool quoted) {
  if (!quoted) {
    char* const start = w;
    const char* p = text.data();
    const char* const end = p + text.size();
    for (; p < end; ++p) {
      const char c = *p;
      if (kNeedsQuotes[static_cast<unsigned char>(c)]) break;
      *w++ = c;
    }
    if (p == end) return w;
    w = start;
  }
  *w++ = '"';
  for (const char c : text) {
    *w++ = c;
    if (c == '"') *w++ = '"';
  }
  *w++ = '"';
  return w;
}

// One line appended to out in place: room for its worst case is made
// first, and the text is cut to what was written when it is done.
class LINEOUT {
 public:
  LINEOUT(std::string& out, std::initializer_list<std::string_view> fields, size_t fixed) : Out(out) {
    size_t room = fixed;
    for (std::string_view f : fields) room += 2 * f.size() + 3;
    const size_t at = out.size();
    out.resize(at + room);
    W = out.data() + at;
  }
  ~LINEOUT() { Out.resize(static_cast<size_t>(W - Out.data())); }
  LINEOUT(const LINEOUT&) = delete;
  LINEOUT& operator=(const LINEOUT&) = delete;
  void Field(std::string_view text, bool quoted = false) { W = PutCsvField(W, text, quoted); }
  void Raw(std::string_view text) {
    if (!text.empty()) std::memcpy(W, text.data(), text.size());
    W += text.size();
  }
  void Comma() { *W++ = ','; }

 private:
  std::string& Out;
  char* W;
};

}  // namespace

void AppendBillItemText(std::string& out, std::string_view ref, std::string_view description, std::string_view unit,
                        std::string_view qty, std::string_view rate, std::string_view cost) {
  LINEOUT line(out, {ref, description, unit, qty, rate, cost, rate, cost}, 16);
  line.Field(ref);
  line.Raw(",B,\"\",\"\",");
  line.Field(description, true);
  for (std::string_view field : {unit, qty, rate, cost, rate, cost}) {
    line.Comma();
    line.Field(field);
  }
}

void AppendHeaderText(std::string& out, std::string_view ref, std::string_view description, std::string_view unit,
                      std::string_view qty) {
  LINEOUT line(out, {ref, description, unit, qty}, 24);
  line.Field(ref);
  line.Raw(",B,\"\",\"\",");
  line.Field(description, true);
  for (std::string_view field : {unit, qty}) {
    line.Comma();
    line.Field(field);
  }
  line.Raw(",\"\",\"\",\"\",");
}

void AppendResourceText(std::string& out, std::string_view ref, std::string_view kind, std::string_view code,
                        std::string_view type, std::string_view description, std::string_view unit,
                        std::string_view qty, std::string_view rate, std::string_view amount) {
  LINEOUT line(out, {ref, kind, code, type, description, unit, qty, rate, amount, rate, amount}, 16);
  for (std::string_view field : {ref, kind, code, type}) {
    line.Field(field);
    line.Comma();
  }
  line.Field(description, true);
  for (std::string_view field : {unit, qty, rate, amount, rate, amount}) {
    line.Comma();
    line.Field(field);
  }
}

bool AppendCollectionLine(const std::string& path, const COLLECTIONLINE& line) {
  FILE* f = plat::OpenFile(path, "ab");
  if (!f) return false;
  std::string text = line.Text();
  text.push_back('\n');
  bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

namespace {

double Number(const std::string& text) { return plat::ParseDoubleC(text.c_str()); }

}  // namespace

CONSOLIDATION::ENTRY EntryOf(const COLLECTIONLINE& l) {
  CONSOLIDATION::ENTRY e;
  e.Ref = l.Field[0].Text, e.QuotedRef = l.Field[0].Quoted;
  e.Kind = l.Field[1].Text, e.QuotedKind = l.Field[1].Quoted;
  e.Code = l.Field[2].Text, e.QuotedCode = l.Field[2].Quoted;
  e.Type = l.Field[3].Text, e.QuotedType = l.Field[3].Quoted;
  e.Description = l.Field[4].Text;
  e.Unit = l.Field[5].Text, e.QuotedUnit = l.Field[5].Quoted;
  e.Qty = l.Field[6].Text, e.QuotedQty = l.Field[6].Quoted;
  // The accepted rate and cost (fields 10 and 11) are the ones carried on.
  e.Rate = l.Field[9].Text, e.QuotedRate = l.Field[9].Quoted;
  e.Amount = l.Field[10].Text, e.QuotedAmount = l.Field[10].Quoted;
  return e;
}

COLLECTIONLINE ConsolidatedLine(const CONSOLIDATION::ENTRY& e) {
  COLLECTIONLINE l;
  l.Field = {CSVFIELD{e.Ref, e.QuotedRef},   CSVFIELD{e.Kind, e.QuotedKind},     CSVFIELD{e.Code, e.QuotedCode},
             CSVFIELD{e.Type, e.QuotedType}, CSVFIELD{e.Description, true},       CSVFIELD{e.Unit, e.QuotedUnit},
             CSVFIELD{e.Qty, e.QuotedQty},   CSVFIELD{e.Rate, e.QuotedRate},     CSVFIELD{e.Amount, e.QuotedAmount},
             CSVFIELD{e.Rate, e.QuotedRate}, CSVFIELD{e.Amount, e.QuotedAmount}};
  return l;
}

void CONSOLIDATION::AddLine(const COLLECTIONLINE& line) {
  ENTRY in = EntryOf(line);
  if (!in.Ref.empty() && !in.Code.empty()) {
    for (ENTRY& e : Entries) {
      if (e.Ref != in.Ref || e.Code != in.Code) continue;
      double qty = Number(e.Qty) + Number(in.Qty);
      double amount = Number(e.Amount) + Number(in.Amount);
      double rate = qty == 0.0 ? 0.0 : amount / qty;
      e.Qty = plat::FormatCString("%.4f", qty);
      e.Amount = plat::FormatCString("%.2f", amount);
      e.Rate = plat::FormatCString("%.2f", rate);
      e.QuotedQty = e.QuotedAmount = e.QuotedRate = false;
      return;
    }
  }
  Entries.push_back(std::move(in));
}

namespace {

// ConsolidatedLine(e).Text() and its line end, without the line between.
void AppendConsolidated(std::string& out, const CONSOLIDATION::ENTRY& e, FIELDTEXTS* fields) {
  if (fields)
    for (const std::string* f : {&e.Ref, &e.Kind, &e.Code, &e.Type, &e.Description, &e.Unit, &e.Qty, &e.Rate,
                                 &e.Amount, &e.Rate, &e.Amount})
      fields->Add(*f);
  AppendCsvField(out, e.Ref, e.QuotedRef);
  out.push_back(',');
  AppendCsvField(out, e.Kind, e.QuotedKind);
  out.push_back(',');
  AppendCsvField(out, e.Code, e.QuotedCode);
  out.push_back(',');
  AppendCsvField(out, e.Type, e.QuotedType);
  out.push_back(',');
  AppendCsvField(out, e.Description, true);
  out.push_back(',');
  AppendCsvField(out, e.Unit, e.QuotedUnit);
  out.push_back(',');
  AppendCsvField(out, e.Qty, e.QuotedQty);
  for (int twice = 0; twice < 2; ++twice) {
    out.push_back(',');
    AppendCsvField(out, e.Rate, e.QuotedRate);
    out.push_back(',');
    AppendCsvField(out, e.Amount, e.QuotedAmount);
  }
  out += "\r\n";
}

// The same for a line that goes out as its own entry: its fields as
// EntryOf takes them, without the copy.
void AppendConsolidated(std::string& out, const COLLECTIONLINE& l, FIELDTEXTS* fields) {
  const auto& f = l.Field;
  if (fields)
    for (int i : {0, 1, 2, 3, 4, 5, 6, 9, 10, 9, 10}) fields->Add(f[i].Text);
  for (int i : {0, 1, 2, 3}) {
    AppendCsvField(out, f[i].Text, f[i].Quoted);
    out.push_back(',');
  }
  AppendCsvField(out, f[4].Text, true);
  out.push_back(',');
  AppendCsvField(out, f[5].Text, f[5].Quoted);
  out.push_back(',');
  AppendCsvField(out, f[6].Text, f[6].Quoted);
  for (int twice = 0; twice < 2; ++twice) {
    out.push_back(',');
    AppendCsvField(out, f[9].Text, f[9].Quoted);
    out.push_back(',');
    AppendCsvField(out, f[10].Text, f[10].Quoted);
  }
  out += "\r\n";
}

}  // namespace

void CONSOLIDATION::Write(std::string& out) const { WriteWith(out, nullptr); }

void CONSOLIDATION::WriteWith(std::string& out, FIELDTEXTS* fields) const {
  for (const ENTRY& e : Entries) AppendConsolidated(out, e, fields);
}

namespace {

// One field of a line as the quick pass reads it: its bytes in the line,
// inside the quotes when quoted, with any inner quotes still doubled. Two
// fields read this way hold the same text exactly when these bytes are the
// same, and writing the field again gives back exactly its bytes.
struct FIELDSPAN {
  std::string_view Inner;
  bool Quoted = false;
  bool Doubled = false;  // Inner holds "" pairs
};

// What a byte is to a bare field: 0 its text, 1 its end, 2 not the
// writer's form.
constexpr std::array<unsigned char, 256> kBareByte = [] {
  std::array<unsigned char, 256> t{};
  t[','] = 1;
  t['"'] = t['\r'] = 2;
  return t;
}();

// The eleven fields of a line, as ParseInto reads them, when each is in a
// form the writer gives: a quoted field closes just before its comma or the
// line end, a bare one holds no quote and no CR. False for any other line.
// *whole: the line is exactly its eleven fields.
bool ReadWrittenLine(std::string_view line, FIELDSPAN (&f)[kCollectionFields], bool* whole) {
  const char* p = line.data();
  const char* const end = p + line.size();
  int k = 0;
  *whole = false;
  while (k < kCollectionFields) {
    FIELDSPAN& s = f[k++];
    if (p < end && *p == '"') {
      const char* const from = ++p;
      s.Doubled = false;
      for (;;) {
        const char* q = static_cast<const char*>(std::memchr(p, '"', static_cast<size_t>(end - p)));
        if (!q) return false;  // unterminated: the reader takes the rest of the line
        if (q + 1 < end && q[1] == '"') {
          s.Doubled = true;
          p = q + 2;
          continue;
        }
        s.Inner = std::string_view(from, static_cast<size_t>(q - from));
        p = q + 1;
        break;
      }
      s.Quoted = true;
      if (p < end && *p != ',') return false;  // bytes after the closing quote
    } else {
      const char* const from = p;
      for (; p < end; ++p) {
        // A bare field ends at its comma; with a quote or CR in it, the
        // writer would have quoted it.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (kBareByte[c] == 1) break;
        if (kBareByte[c] == 2) return false;
      }
      s = FIELDSPAN{std::string_view(from, static_cast<size_t>(p - from)), false, false};
    }
    if (p >= end) {
      *whole = k == kCollectionFields;
      break;
    }
    ++p;  // the comma
  }
  for (; k < kCollectionFields; ++k) f[k] = FIELDSPAN{};
  return true;
}

bool SameField(const FIELDSPAN& a, const FIELDSPAN& b) { return a.Quoted == b.Quoted && a.Inner == b.Inner; }

char* Put(char* w, std::string_view v) {
  // An empty view may have no data at all, which memcpy must not be given.
  if (!v.empty()) std::memcpy(w, v.data(), v.size());
  return w + v.size();
}

// The text a field holds: its bytes, with each doubled quote one.
char* PutText(char* w, const FIELDSPAN& s) {
  if (!s.Doubled) return Put(w, s.Inner);
  for (size_t i = 0; i < s.Inner.size(); ++i) {
    *w++ = s.Inner[i];
    if (s.Inner[i] == '"') ++i;
  }
  return w;
}

// The field as AppendCsvField writes its text, quoted as read.
char* PutWritten(char* w, const FIELDSPAN& s) {
  if (!s.Quoted) return Put(w, s.Inner);
  *w++ = '"';
  w = Put(w, s.Inner);
  *w++ = '"';
  return w;
}

// plat::ParseDoubleC of a text: up to 15 digits without an exponent, the
// digits' integer over a power of ten (both exact, so one division rounds
// as strtod does); anything else goes to it.
double MergeNumber(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p < end && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  unsigned long long whole = 0;
  int count = 0, decimals = 0;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) whole = whole * 10 + static_cast<unsigned>(*p - '0'), ++count;
  if (p < end && *p == '.')
    for (++p; p < end && *p >= '0' && *p <= '9'; ++p)
      whole = whole * 10 + static_cast<unsigned>(*p - '0'), ++count, ++decimals;
  if (!count) return 0.0;
  if (count <= 15 && !(p < end && (*p == 'e' || *p == 'E'))) {
    static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double v = static_cast<double>(whole) / kPowers[decimals];
    return negative ? -v : v;
  }
  return plat::ParseDoubleC(std::string(text).c_str());
}

double NumberOf(const FIELDSPAN& s) {
  if (!s.Doubled) return MergeNumber(s.Inner);
  std::string text(s.Inner.size(), '\0');
  text.resize(static_cast<size_t>(PutText(text.data(), s) - text.data()));
  return plat::ParseDoubleC(text.c_str());
}

// plat::FormatCString("%.<decimals>f", v): to_chars with a precision prints
// printf's digits; what is not finite is left to printf.
std::string FixedText(double v, int decimals) {
  if (std::isfinite(v)) {
    char text[400];
    const auto done = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
    if (done.ec == std::errc()) return std::string(text, static_cast<size_t>(done.ptr - text));
  }
  return plat::FormatCString(decimals == 4 ? "%.4f" : "%.2f", v);
}

// A CONSOLIDATION entry as the quick pass holds it: fields 1-7 and the
// accepted rate and cost as read, or their merged texts.
struct SPANENTRY {
  FIELDSPAN F[9];  // ref, kind, code, type, description, unit, qty, rate, amount
  std::string Qty, Rate, Amount;
  bool Merged = false;
  // The line as read goes out as it stands (with CR LF): exactly eleven
  // fields, the description quoted, and the estimate's rate and cost
  // already written as the accepted ones it repeats.
  bool Verbatim = false;
  std::string_view Line;
};

void TakeEntry(SPANENTRY& e, const FIELDSPAN (&f)[kCollectionFields], std::string_view line, bool whole) {
  for (int i = 0; i < 7; ++i) e.F[i] = f[i];
  e.F[7] = f[9];
  e.F[8] = f[10];
  e.Merged = false;
  e.Line = line;
  e.Verbatim = whole && f[4].Quoted && SameField(f[7], f[9]) && SameField(f[8], f[10]);
}

// Output made in a buffer sized ahead; cut to what was written at the end.
class SINK {
 public:
  SINK(std::string& s, size_t room) : S(s), Used(s.size()) { S.resize(Used + room); }
  char* Room(size_t n) {
    if (S.size() - Used < n) S.resize(std::max(S.size() * 2, Used + n));
    return S.data() + Used;
  }
  void To(char* w) { Used = static_cast<size_t>(w - S.data()); }
  size_t Size() const { return Used; }
  void Done() { S.resize(Used); }

 private:
  std::string& S;
  size_t Used;
};

// AppendConsolidated for an entry of the quick pass.
void PutSpanEntry(SINK& out, const SPANENTRY& e, SINK* texts, std::vector<size_t>* ends) {
  size_t need = 32;
  for (const FIELDSPAN& s : e.F) need += s.Inner.size() + 3;
  need += e.F[7].Inner.size() + e.F[8].Inner.size() + 6;
  if (e.Merged) need += e.Qty.size() + 2 * (e.Rate.size() + e.Amount.size());
  if (texts) {
    char* t = texts->Room(need);
    for (int i = 0; i < 11; ++i) {
      const int k = i < 7 ? i : 7 + (i - 7) % 2;
      if (e.Merged && k >= 6) t = Put(t, k == 6 ? e.Qty : k == 7 ? e.Rate : e.Amount);
      else t = PutText(t, e.F[k]);
      texts->To(t);
      ends->push_back(texts->Size());
    }
  }
  char* w = out.Room(need);
  if (e.Verbatim && !e.Merged) {
    w = Put(w, e.Line);
  } else {
    for (int i = 0; i < 4; ++i) {
      w = PutWritten(w, e.F[i]);
      *w++ = ',';
    }
    // The description is always quoted; a bare one holds no quote.
    *w++ = '"';
    w = Put(w, e.F[4].Inner);
    *w++ = '"';
    *w++ = ',';
    w = PutWritten(w, e.F[5]);
    *w++ = ',';
    if (e.Merged) {
      // Merged numbers are printf texts: nothing in them needs quotes.
      w = Put(w, e.Qty);
      for (int twice = 0; twice < 2; ++twice) {
        *w++ = ',';
        w = Put(w, e.Rate);
        *w++ = ',';
        w = Put(w, e.Amount);
      }
    } else {
      w = PutWritten(w, e.F[6]);
      for (int twice = 0; twice < 2; ++twice) {
        *w++ = ',';
        w = PutWritten(w, e.F[7]);
        *w++ = ',';
        w = PutWritten(w, e.F[8]);
      }
    }
  }
  *w++ = '\r';
  *w++ = '\n';
  out.To(w);
}

// CONSOLIDATION::AddLine on spans.
void AddSpanLine(std::vector<SPANENTRY>& table, size_t& used, const FIELDSPAN (&f)[kCollectionFields],
                 std::string_view line, bool whole) {
  if (!f[0].Inner.empty() && !f[2].Inner.empty()) {
    for (size_t i = 0; i < used; ++i) {
      SPANENTRY& e = table[i];
      if (e.F[0].Inner != f[0].Inner || e.F[2].Inner != f[2].Inner) continue;
      const double qty = (e.Merged ? MergeNumber(e.Qty) : NumberOf(e.F[6])) + NumberOf(f[6]);
      const double amount = (e.Merged ? MergeNumber(e.Amount) : NumberOf(e.F[8])) + NumberOf(f[10]);
      const double rate = qty == 0.0 ? 0.0 : amount / qty;
      e.Qty = FixedText(qty, 4);
      e.Amount = FixedText(amount, 2);
      e.Rate = FixedText(rate, 2);
      e.Merged = true;
      return;
    }
  }
  if (used == table.size()) table.emplace_back();
  TakeEntry(table[used++], f, line, whole);
}

}  // namespace

// ConsolidateText in one pass over the lines' bytes, for files whose every
// line is in the writer's form (those generation writes always are).
bool ConsolidateWrittenText(std::string_view input, std::string& out, FIELDTEXTS* fields) {
  const size_t outStart = out.size();
  const size_t bytesStart = fields ? fields->Bytes.size() : 0, endsStart = fields ? fields->Ends.size() : 0;
  // Room for every line as it stands with its new end (most go out so) at
  // a line every 24 bytes or more; the room grows if that falls short.
  SINK sink(out, input.size() + input.size() / 12 + 64);
  std::optional<SINK> texts;
  if (fields) {
    texts.emplace(fields->Bytes, input.size() + 64);
    fields->Ends.reserve(endsStart + (input.size() / 24 + 2) * kCollectionFields);
  }
  std::vector<size_t>* ends = fields ? &fields->Ends : nullptr;
  std::vector<SPANENTRY> table;
  size_t used = 0;
  FIELDSPAN f[kCollectionFields];
  auto flush = [&] {
    for (size_t i = 0; i < used; ++i) PutSpanEntry(sink, table[i], texts ? &*texts : nullptr, ends);
    used = 0;
  };
  size_t pos = 0;
  for (;;) {
    const bool last = pos >= input.size();
    std::string_view line;
    if (!last) {
      const void* nl = std::memchr(input.data() + pos, '\n', input.size() - pos);
      const size_t end = nl ? static_cast<size_t>(static_cast<const char*>(nl) - input.data()) : input.size();
      line = input.substr(pos, end - pos);
      pos = nl ? end + 1 : input.size();
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    bool whole = false;
    if (!ReadWrittenLine(line, f, &whole)) {
      out.resize(outStart);
      if (fields) {
        fields->Bytes.resize(bytesStart);
        fields->Ends.resize(endsStart);
      }
      return false;
    }
    if (f[1].Inner == "B" || used > static_cast<size_t>(CONSOLIDATION::kFlushAbove)) {
      flush();
      SPANENTRY through;
      TakeEntry(through, f, line, whole);
      PutSpanEntry(sink, through, texts ? &*texts : nullptr, ends);
    } else {
      AddSpanLine(table, used, f, line, whole);
    }
    if (last) break;
  }
  flush();
  sink.Done();
  if (texts) texts->Done();
  return true;
}

std::string ConsolidateText(std::string_view input, bool inputExists, FIELDTEXTS* fields) {
  std::string out;
  if (!inputExists) return out;
  if (ConsolidateWrittenText(input, out, fields)) return out;
  return ConsolidateTextByLines(input, true, fields);
}

std::string ConsolidateTextByLines(std::string_view input, bool inputExists, FIELDTEXTS* fields) {
  std::string out;
  if (!inputExists) return out;
  CONSOLIDATION table;
  COLLECTIONLINE l;  // one line's fields, their room kept from line to line
  size_t pos = 0;
  for (;;) {
    bool last = pos >= input.size();
    std::string_view line;
    if (!last) {
      size_t nl = input.find('\n', pos);
      size_t end = nl == std::string_view::npos ? input.size() : nl;
      line = input.substr(pos, end - pos);
      pos = nl == std::string_view::npos ? input.size() : nl + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    }
    // The read that meets the end of the file yields one empty line, which
    // ends every consolidated file.
    COLLECTIONLINE::ParseInto(line, l);
    if (l.Field[1].Text == "B" || table.Count() > CONSOLIDATION::kFlushAbove) {
      table.WriteWith(out, fields);
      table.Reset();
      AppendConsolidated(out, l, fields);
    } else {
      table.AddLine(l);
    }
    if (last) break;
  }
  table.WriteWith(out, fields);
  return out;
}

bool ReadCollectionFile(const std::string& path, std::string* text) {
  FILE* f = plat::OpenFile(path, "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  std::fclose(f);
  return true;
}

// The file then holds exactly text. It is written over and cut to its new
// length rather than emptied first: a file emptied and written again is
// pushed to the disk when closed (the file system's guard for files
// replaced that way), which for these working files would only cost time.
bool WriteCollectionFile(const std::string& path, std::string_view text) {
  const int fd = plat::OpenFd(path, O_WRONLY | O_CREAT);
  if (fd < 0) return false;
  bool ok = true;
  for (size_t done = 0; ok && done < text.size();) {
    const ssize_t put = ::write(fd, text.data() + done, text.size() - done);
    if (put < 0 && errno == EINTR) continue;
    ok = put > 0;
    if (ok) done += static_cast<size_t>(put);
  }
  ok = ok && ::ftruncate(fd, static_cast<off_t>(text.size())) == 0;
  ok = (::close(fd) == 0) && ok;
  return ok;
}

bool ConsolidateCollectionFile(const std::string& path, const std::string& tempPath, std::string* consolidated,
                               FIELDTEXTS* fields) {
  std::string input;
  bool exists = ReadCollectionFile(path, &input);
  std::string text = ConsolidateText(input, exists, fields);
  // The working copy is whole before the file is rewritten; both are
  // written from the one text, which the working copy holds as written.
  if (!WriteCollectionFile(tempPath, text) || !WriteCollectionFile(path, text)) return false;
  if (consolidated) *consolidated = std::move(text);
  return true;
}

}  // namespace vetting
