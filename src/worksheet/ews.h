// EWS: the estimate worksheet of one section of the bill, with the docked
// workup pane that shows the rate or cost build-up of the bill item under
// the cursor.
#pragma once

#include <memory>

#include "worksheet/ws.h"

class BQRWUS;

// What an estimate sheet tells the project that holds its table of open
// estimate sheets (implemented beside WSPROJECT; optional).
class ESTIMATETABLE {
 public:
  virtual ~ESTIMATETABLE() = default;
  virtual void ForgetEstimateSheet(int slotIndex, WS* sheet) = 0;
};

class EWS : public WS {
 public:
  EWS(WSPROJECT* project, int slotIndex, int section);
  ~EWS() override;

  // The pane for the current bill item: its COST link, else its RATE link.
  void ShowLinkedWorkup();
  void CloseLinkedWorkup();
  void RefreshLinkedWorkup();
  void OnItemChanged();
  void RebuildWindow();
  // Inserts a resource code as a new row before the current one (two rows
  // on an estimate sheet); only on a writable sheet shown in a window.
  void InsertCode(const char* code);

  int Section = 0;
  int EstimateSlot = 0;
  int ItemRow = 0;     // the current bill item's row (0: the current row)
  int ViewMode = 0;
  int DisplaySlot = 1;
  BQRWUS* Pane = nullptr;     // owned
  WSWINDOW* PaneWindow = nullptr;
  int PaneColours = 0;        // the display slot the pane shows with
};

// What EWS::InsertCode does, for any sheet waiting for a picked resource.
void InsertResourceCode(WS& sheet, const char* code);
