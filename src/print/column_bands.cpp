// Cutting a wide column report into bands of columns that fit a line.
#include "print/column_bands.h"

#include <algorithm>
#include <numeric>

namespace {

int WidthOf(const std::vector<BANDCOLUMN>& columns, const std::vector<int>& unit) {
  int sum = 0;
  for (int i : unit) sum += columns[static_cast<size_t>(i)].width;
  return sum;
}

}  // namespace

COLUMNBANDS SplitIntoBands(const std::vector<BANDCOLUMN>& columns, int lineChars) {
  COLUMNBANDS out;
  const int n = static_cast<int>(columns.size());
  int total = 0;
  for (const BANDCOLUMN& c : columns) total += c.width;
  if (n == 0) return out;
  if (lineChars <= 0 || total <= lineChars) {
    out.Bands.emplace_back(static_cast<size_t>(n));
    std::iota(out.Bands[0].begin(), out.Bands[0].end(), 0);
    out.Widest = total;
    return out;
  }

  // The units that are placed whole: a group's run of neighbours, or one
  // column. A unit wider than the line falls apart into its columns, and a
  // column wider than the line is not printed.
  std::vector<int> keys;
  std::vector<std::vector<int>> units;
  for (int i = 0; i < n; ++i) {
    const BANDCOLUMN& c = columns[static_cast<size_t>(i)];
    if (c.key) {
      keys.push_back(i);
      continue;
    }
    const bool joins = c.group != 0 && !units.empty() && i > 0 && !columns[static_cast<size_t>(i - 1)].key &&
                       columns[static_cast<size_t>(i - 1)].group == c.group && units.back().back() == i - 1;
    if (joins) units.back().push_back(i);
    else units.push_back({i});
  }
  std::vector<std::vector<int>> placed;
  for (const auto& u : units) {
    if (WidthOf(columns, u) <= lineChars) {
      placed.push_back(u);
      continue;
    }
    for (int i : u) {
      if (columns[static_cast<size_t>(i)].width <= lineChars) placed.push_back({i});
      else out.Unprinted.push_back(i);
    }
  }
  const int keyWidth = WidthOf(columns, keys);
  int widestUnit = 0;
  for (const auto& u : placed) widestUnit = std::max(widestUnit, WidthOf(columns, u));
  const bool repeatKeys = !keys.empty() && keyWidth + widestUnit <= lineChars;
  if (!repeatKeys) {
    // The keys print once, where they stand, like any other column.
    for (int k : keys) {
      if (columns[static_cast<size_t>(k)].width > lineChars) {
        out.Unprinted.push_back(k);
        continue;
      }
      auto at = std::find_if(placed.begin(), placed.end(), [k](const std::vector<int>& u) { return u.front() > k; });
      placed.insert(at, std::vector<int>{k});
    }
    std::sort(out.Unprinted.begin(), out.Unprinted.end());
  }

  std::vector<int> band;
  int used = 0;
  auto startBand = [&]() {
    band = repeatKeys ? keys : std::vector<int>();
    used = repeatKeys ? keyWidth : 0;
  };
  auto closeBand = [&]() {
    std::sort(band.begin(), band.end());
    out.Widest = std::max(out.Widest, used);
    out.Bands.push_back(band);
  };
  startBand();
  bool hasUnits = false;
  for (const auto& u : placed) {
    const int w = WidthOf(columns, u);
    if (hasUnits && used + w > lineChars) {
      closeBand();
      startBand();
      hasUnits = false;
    }
    band.insert(band.end(), u.begin(), u.end());
    used += w;
    hasUnits = true;
  }
  if (hasUnits || out.Bands.empty()) closeBand();
  return out;
}
