// The page preview: a window that shows one stored page scaled to fill it,
// and a tool bar that turns pages, zooms, moves the page, prints the page
// shown or all pages, and finishes. The tool bar runs the modal loop; every
// other window is disabled meanwhile.
#pragma once

#include "platform/dc.h"
#include "printui/preview_view.h"
#include "ui/dlg.h"

class PRINTJOB;
class PRINTDEVICE;

class PREVIEWDIALOG : public DLG {
 public:
  explicit PREVIEWDIALOG(PRINTJOB* job);
  ~PREVIEWDIALOG() override;

  void Paint() override;
  void PaintPage(int n);
  void FitToScreen();
  // Moves the window below a tool bar of that height at the top of the
  // screen, smaller when it must be; returns where it stands.
  PREVIEWFIT MakeRoomAbove(int toolbarHeight);
  void Scroll(int dx, int dy);

  PRINTJOB* job;
  int currentPage = 1;
  PREVIEWVIEW view;
  int frameWidth = 0;   // window size less client size
  int frameHeight = 0;
  int toolbarHeight = 0;  // the tool bar above the window
};

class PREVIEWTOOLBAR : public DLG {
 public:
  // Runs until the user finishes.
  explicit PREVIEWTOOLBAR(PREVIEWDIALOG* preview);
  ~PREVIEWTOOLBAR() override;

  void OnCommand(int id) override;
  void OnKey(int code) override;

  PREVIEWDIALOG* preview;
  int currentPage = 1;

 private:
  // Stands on top of the preview window, which makes room for it.
  void PlaceAbovePreview();
  void PrintStored(int first, int last);
  void ShowPageNumber();
};

// The preview window and its tool bar while a preview runs, else none.
extern PREVIEWDIALOG* ActivePreview;
extern PREVIEWTOOLBAR* ActiveToolbar;

// Shows the stored pages of a preview run (the order of the end of a run).
void RunPagePreview(PRINTJOB& job);

// The stored pages the preview offers (never more than the store holds).
int StoredPreviewPages();
