// The page preview's geometry, kept apart from its windows: fitting a page
// to the screen, zooming, moving the page and turning pages. Sizes are
// worked in 64-bit arithmetic, so printers of any resolution fit correctly.
#pragma once

struct PREVIEWRECT {
  int left = 0, top = 0, right = 0, bottom = 0;
};

struct PREVIEWFIT {
  int x = 0, y = 0, width = 0, height = 0;
};

// The window for a page of W x H device units on a screen of S = screen
// width - 5 and V = screen height less 30: a landscape page fills the width
// unless that makes it too high, a portrait page the height; centred, 20
// down.
PREVIEWFIT FitPreview(int pageWidth, int pageHeight, int screenWidth, int screenHeight);

// The preview window moved below a tool bar of that height standing at the
// top of the screen, so that the bar never covers its caption: a window that
// would reach past the screen's bottom is made smaller, its page's shape
// kept and its centre where it was.
PREVIEWFIT BelowToolbar(const PREVIEWFIT& fit, int toolbarHeight, int screenHeight);
// Where the tool bar of that size stands: on top of the preview window, at
// its left edge, inside the screen.
PREVIEWFIT ToolbarAbove(const PREVIEWFIT& preview, int width, int height, int screenWidth);

class PREVIEWVIEW {
 public:
  // view: the client rectangle; its left and top are the page's offset.
  void Reset(const PREVIEWRECT& client);
  void Scroll(int dx, int dy);
  // "+" and "-": the view's right and bottom times or over 1.2; returns the
  // client area's placement for a screen of that width, 20 down.
  PREVIEWFIT Zoom(int in, int screenWidth);
  // Page n of count after a page step (-1 or +1), never leaving 1..count.
  static int StepPage(int current, int step, int count);

  PREVIEWRECT view;
  PREVIEWRECT kept;  // the client rectangle of the fit, for the font scale
  int hStep = 30;
  int vStep = 30;
};
