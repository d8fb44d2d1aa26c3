// The small dialogs of the program: the colour and font choosers, the
// printer and display defaults dialogs that edit the records "Windows.def"
// stores, the calculator (modeless, beside the worksheets) and the sign-on
// box that the About command shows for a number of seconds.
#pragma once

#include <cstdint>

#include "app/sysfile.h"
#include "base/colour.h"
#include "ui/dlg.h"

class SAMPLEWDW;

// Both return 1 when the user accepted (the record then holds the choice).
int ChooseColour(COLOUR& colour);
// Slot 0 the pair's foreground (text), 1 its background.
int ChooseColourForSlot(COLOURPAIR& pair, int slot);
int ChooseFont(FONTREC& font);

class CHANGEPRINTERDEFAULTS : public DLG {
 public:
  explicit CHANGEPRINTERDEFAULTS(PRINTERDEFAULTS& record);
  ~CHANGEPRINTERDEFAULTS() override;
  void OnCommand(int id) override;

  PRINTERDEFAULTS& record;
  int handling = 0;
  int changed = 0;  // accepted, or a font chosen (fonts apply at once)

 private:
  // Reads edit `id` as a whole number into `value`; what is not one is
  // refused with a message, the field gets the old value back and keeps
  // the focus. 0 when refused.
  int ReadNumber(int id, const char* label, int32_t& value);
};

class CHANGEVIDEODEFAULTS : public DLG {
 public:
  explicit CHANGEVIDEODEFAULTS(VIDEODEFAULTS& record);
  ~CHANGEVIDEODEFAULTS() override;
  void OnCommand(int id) override;

  VIDEODEFAULTS& record;
  SAMPLEWDW* sample = nullptr;
  // Sizes the sample window to hold its lines at the font being chosen and
  // centres it with the dialog beside it on the screen.
  void LayOutBesideSample();
  int selectedItem = 2;
  int lastColourButton = 12;
  int handling = 0;
};

class CALCULATOR : public DLG {
 public:
  CALCULATOR();
  ~CALCULATOR() override;
  void OnCommand(int id) override;
  void Close() override;
  void OnKey(int code) override;
  void ShowValues();

  double memories[5] = {};
  double x = 0.0;
  double y = 0.0;
  char xText[kCalculatorTextSize] = {};
  char yText[kCalculatorTextSize] = {};
  int32_t decimals = 2;
  int showing = 0;  // ShowValues is filling the controls
  // An operator given while the entry line was empty waits for the entry
  // that Enter then completes it with (0: none).
  int pendingOperation = 0;

 private:
  void AppendToEntry(const char* text);
  void SetX(double value);
  void Operate(int id);
};

// Opens the calculator, or brings the open one forward.
void OpenCalculator();
// The display defaults dialog on a record (what VIDEODEFAULTS's
// OpenVideoDefaults runs once the application is started).
void RunVideoDefaultsDialog(VIDEODEFAULTS& record);

class SIGNON : public DLG {
 public:
  SIGNON(int seconds, const char* text1, const char* text2);
  void OnCommand(int id) override;
  void Show();

  uint32_t startTick = 0;
  uint32_t durationMs = 0;
  char text1[50] = {};
  char text2[50] = {};
};
