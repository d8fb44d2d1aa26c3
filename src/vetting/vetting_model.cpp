// The vetting data's fixed rules: file names, tag cells, lookups.
#include "vetting/vetting_model.h"

#include "platform/cp1252.h"
#include "platform/files.h"

namespace vetting {

namespace {
std::string Join(std::initializer_list<std::string_view> parts) {
  // Nothing is put between the parts, so the folder must bring its own closing backslash: "P\",
  // "J1" and ".SCLIST" give "P\J1.SCLIST".
  std::string s;
  for (std::string_view p : parts) s.append(p);
  return s;
}
}  // namespace

std::string SubcontractListPath(std::string_view folder, std::string_view job) { return Join({folder, job, ".SCLIST"}); }
std::string SubcontractListParmsPath(std::string_view folder, std::string_view job) {
  return Join({folder, job, ".SCLISTPARMS"});
}
std::string SubbyListPath(std::string_view folder, std::string_view job) { return Join({folder, job, ".subbylist"}); }
std::string SubbyListParmsPath(std::string_view folder, std::string_view job) {
  return Join({folder, job, ".subbylistparms"});
}
std::string VetSheetPath(std::string_view folder, std::string_view job, std::string_view code) {
  return Join({folder, "Vetting\\", job, ".", code});
}
std::string VetSheetParmsPath(std::string_view folder, std::string_view job) {
  return Join({folder, job, ".VetSheetParms"});
}
std::string VettingFolder(std::string_view folder) { return Join({folder, "Vetting\\"}); }
std::string CollectionPath(std::string_view folder, std::string_view code) {
  return Join({folder, "Vetting\\Collection.", code});
}
std::string CollectionTempPath(std::string_view folder) { return Join({folder, "Vetting\\Collection.temp"}); }
std::string GenerateOptionsPath(std::string_view folder) { return Join({folder, "Vetting\\Generate Options"}); }

// The discount is a percentage and the result is not rounded: 2000 at 5 gives 0.95 * 2000 = 1900.
double DiscountedQuotation(double quotation, double discount) { return (1.0 - discount / 100.0) * quotation; }

bool TagIsAccepted(std::string_view cell) { return !cell.empty() && cell[0] == '#'; }

TagKind TagKindOf(std::string_view cell, int* quotedSubby) {
  // Cleared before any return, so a caller never sees an old number when the cell is not a
  // subcontractor's quote.
  if (quotedSubby) *quotedSubby = 0;
  if (cell.size() < 2) return TagKind::kNone;
  std::string_view w = cell.substr(1);
  if (w == "SL") return TagKind::kSpreadLumpSum;
  if (w == "EC") return TagKind::kEstimatedCost;
  if (w == "INCL") return TagKind::kIncluded;
  // Exactly two digits are needed, so "SQ7" is kOther. "#SQ07" gives 0 * 10 + 7 = 7, while "SQ00"
  // and "SQ11" fall outside 1 to kMaxSubbies and end as kOther too.
  if (w.size() == 4 && w.substr(0, 2) == "SQ" && w[2] >= '0' && w[2] <= '9' && w[3] >= '0' && w[3] <= '9') {
    int n = (w[2] - '0') * 10 + (w[3] - '0');
    if (n >= 1 && n <= kMaxSubbies) {
      if (quotedSubby) *quotedSubby = n;
      return TagKind::kSubbyQuote;
    }
  }
  return TagKind::kOther;
}

std::string TagWord(TagKind kind, int quotedSubby) {
  switch (kind) {
    case TagKind::kSpreadLumpSum: return "SL";
    case TagKind::kEstimatedCost: return "EC";
    case TagKind::kIncluded: return "INCL";
    case TagKind::kSubbyQuote: return plat::FormatCString("SQ%02d", quotedSubby);
    // kNone and kOther both give no word, so the text of an unknown word can't be had back from
    // its kind.
    default: return "";
  }
}

std::string WithTagWord(std::string_view cell, std::string_view word) {
  // The old marker is carried over, so changing the kind keeps an acceptance: "#EC" with "SL"
  // becomes "#SL".
  std::string s(1, cell.empty() ? ' ' : cell[0]);
  s.append(word);
  return s;
}

std::string WithAcceptance(std::string_view cell, bool accepted) {
  // Clearing writes a blank instead of dropping the character. TagKindOf skips the first character
  // whatever it is, so a bare "SL" would be read as "L".
  std::string s(1, accepted ? '#' : ' ');
  if (!cell.empty()) s.append(cell.substr(1));
  return s;
}

bool CodeMatches(std::string_view cell, std::string_view code) { return cell == code; }

bool NameMatches(std::string_view cell, std::string_view name) {
  // Equal lengths are settled first, which keeps name[i] in range below. Two empty texts match.
  if (cell.size() != name.size()) return false;
  for (size_t i = 0; i < cell.size(); ++i)
    if (plat::FoldCase(static_cast<unsigned char>(cell[i])) != plat::FoldCase(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

std::string CutText(std::string_view text, size_t size) {
  // Without this, size - 1 would wrap round to the largest size_t and the whole text would be
  // kept. A size of 30 keeps up to 29 characters.
  if (size == 0) return std::string();
  return std::string(text.substr(0, std::min(text.size(), size - 1)));
}

// Only the texts are cut, the three figures stay. A second call changes nothing.
void SUBBYDETAILS::CutToFields() {
  Name = CutText(Name, kNameSize);
  Address = CutText(Address, kAddressSize);
  Postcode = CutText(Postcode, kPostcodeSize);
  Phone = CutText(Phone, kPhoneSize);
  Fax = CutText(Fax, kFaxSize);
  Status = CutText(Status, kStatusSize);
  Comment1 = CutText(Comment1, kComment1Size);
  Comment2 = CutText(Comment2, kComment2Size);
}

}  // namespace vetting
