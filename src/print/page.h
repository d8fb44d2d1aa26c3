// A printed page: up to 150 parts of text cells, 150 boxes and 30 pictures,
// the column-report layout built on them and the page's CSV lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "print/pagepart.h"

class PRINTJOB;
class PRINTDEVICE;

inline constexpr int kMaxParts = 150;
inline constexpr int kMaxBoxes = 150;
inline constexpr int kMaxPictures = 30;

struct BOX {
  PRINTRECT rect;
  int kind = 0;  // width of the outline pen; 0 the thinnest
  COLOUR frameColour;
  COLOUR fillColour;
  PAGE* page = nullptr;
};

struct PICTURE {
  PRINTRECT rect;
  int bitmapId = 0;
};

class PAGE {
 public:
  explicit PAGE(PRINTJOB* job);
  ~PAGE();
  PAGE(const PAGE&) = delete;
  PAGE& operator=(const PAGE&) = delete;

  // None, after "Maximum PARTS exceeded" / "Maximum BOXES exceeded"; the job
  // is then abandoned.
  PAGEPART* AddPart(const PRINTRECT& rect, int border, const COLOURPAIR& colours, int cellCount, int rows);
  BOX* AddBox(const PRINTRECT& rect, int kind, COLOUR frameColour, COLOUR fillColour);
  PICTURE* AddPicture(const PRINTRECT& rect, int bitmapId);
  // A deep copy for the preview store; its header, footer and list refer to
  // its own parts.
  PAGE* Clone() const;
  // Draws the page; with writeCsv, also its CSV lines.
  void Output(PRINTDEVICE& dev, double xScale, double yScale, int writeCsv);
  // The page's lines into the job's CSV print file; printedNumbers writes
  // numbers as drawing shows them (a page not drawn still holds their text).
  void WriteCsvLines(int printedNumbers);
  void SetSheetNumber(int n);

  // Column report layout. Returns 1, or 0 when the layout cannot be made
  // (message shown, job abandoned).
  int LayoutColumnReport(const char* title, int firstSection, int lastSection, PAGEPART** headingTable,
                         PAGEPART** listTable, int headingRows, int columnCount, const char* titles, const char* widths,
                         int headerKind);
  int AddColumnParts(PAGEPART** table, int x, int y, int border, const COLOURPAIR& colours, const char* widths,
                     int rows, int csvFlag);
  PAGEPART* AddEstimateHeader(const char* title, int, int);
  PAGEPART* AddSectionHeader(const char* title, int firstSection, int lastSection);
  PAGEPART* AddFooter();
  void ClearListRow(PAGEPART** parts, int n, int row);
  void ShadeCells(int firstRow, int lastRow, int firstColumn, int lastColumn, COLOUR colour);
  void ClearListCells(PAGEPART** parts, int n);
  void ResetListCells(PAGEPART** parts, int n);
  void WriteCsvRows(PAGEPART** parts, int rows, int columns);

  int PartCount() const;
  PAGEPART* Part(int slot) const { return parts[static_cast<size_t>(slot)].get(); }
  int BoxCount() const;
  BOX* Box(int slot) const { return boxes[static_cast<size_t>(slot)].get(); }

  PRINTJOB* job;
  PRINTDEVICE* dc = nullptr;
  double xScale = 1.0, yScale = 1.0;
  std::unique_ptr<PAGEPART> parts[kMaxParts];
  std::unique_ptr<PICTURE> pictures[kMaxPictures];
  std::unique_ptr<BOX> boxes[kMaxBoxes];
  PAGEPART* header = nullptr;
  PAGEPART* footer = nullptr;
  PAGEPART** listTable = nullptr;    // the caller's table of list parts
  std::vector<PAGEPART*> listParts;  // the same parts, kept by the page
  // A line the footer shows between the job code and the page number
  // (which band of a wide print the page holds, what it could not print);
  // set before the layout.
  std::string footerNote;
  int columnCount = 0;
  int listRowsPerPage = 0;
  int currentListRow = 0;

 private:
  int SlotOf(const PAGEPART* p) const;
  // The sides of the parts' frames that texts run across, as drawn on dev.
  void FindRuleGaps(PRINTDEVICE& dev);
};
