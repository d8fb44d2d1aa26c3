// A print device over one of the platform's drawing contexts: the printer's
// PDF page or the page preview's window under a mapping that fits the page
// into it. Measuring can be handed to another device, so the preview measures
// with the printer's fonts exactly as the printed page does.
#pragma once

#include "print/print_device.h"

namespace plat {
class Dc;
}

class DCDEVICE : public PRINTDEVICE {
 public:
  // dc must outlive the device. horzRes, vertRes, ppi and colours are what
  // the device reports; measure (may be null) answers Metrics and TextWidth.
  DCDEVICE(plat::Dc* dc, int horzRes, int vertRes, int ppi, int colours,
           PRINTDEVICE* measure = nullptr);

  int HorzRes() const override { return horzRes; }
  int VertRes() const override { return vertRes; }
  int LogPixelsY() const override { return ppi; }
  int NumColours() const override { return colours; }
  int StartDoc(const char*) override { return 1; }
  int EndDoc() override { return 1; }
  int StartPage() override { return 1; }
  int EndPage() override { return 1; }
  void SelectFont(const FONTREC& font) override;
  FONTMETRICS Metrics() const override;
  int TextWidth(const char* text, int length) const override;
  int TextOut(int x, int y, const char* text, int length, COLOUR colour,
              double extraPerBlank) override;
  void FillRect(int left, int top, int right, int bottom, COLOUR colour) override;
  void RectFrame(int left, int top, int right, int bottom, int penWidth, COLOUR pen,
                 COLOUR fill) override;
  void Polyline(const int* xy, int points, int penWidth, COLOUR colour) override;
  void DrawBitmap(int bitmapId, int left, int top, int width, int height) override;

  void SetDc(plat::Dc* d) { dc = d; }
  plat::Dc* Dc() const { return dc; }

 protected:
  plat::Dc* dc;
  int horzRes, vertRes, ppi, colours;
  PRINTDEVICE* measure;
};
