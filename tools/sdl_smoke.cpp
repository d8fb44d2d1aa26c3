// Smoke test of the SDL backend: opens the real host window, paints a
// program window into the desktop, reads the pixels back from the SDL
// window surface and feeds a key and a typed character through SDL.
// Exits 0 when all is as expected, 1 otherwise (77 when no display).
#include <SDL2/SDL.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/backend.h"
#include "platform/dc.h"
#include "platform/message.h"
#include "platform/vkeys.h"
#include "platform/window.h"

namespace {

// Drives the platform layer from both ends: SDL events are pushed in, and a message loop lets the
// window procedure in main paint and record input until a key and two characters have arrived or
// 1500 ms have passed. Then the desktop is presented and its pixels are compared. Once the
// platform is started, a failed check returns through Fail, which stops the platform first.
int Fail(const char* what) {
  std::fprintf(stderr, "sdl_smoke: %s\n", what);
  plat::StopPlatform();
  return 1;
}

// The match is exact, with no tolerance for rounding, and x and y must lie within the surface, as
// they are not checked here.
bool PixelIs(SDL_Surface* s, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  if (SDL_MUSTLOCK(s)) SDL_LockSurface(s);
  uint32_t px = 0;
  const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  std::memcpy(&px, p, s->format->BytesPerPixel);
  if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
  uint8_t pr, pg, pb;
  SDL_GetRGB(px, s->format, &pr, &pg, &pb);
  if (pr != r || pg != g || pb != b) {
    std::fprintf(stderr, "sdl_smoke: pixel (%d,%d) is %d,%d,%d\n", x, y, pr, pg, pb);
    return false;
  }
  return true;
}

}  // namespace

int main() {
  using namespace plat;
  if (!StartPlatform(BackendKind::kSdl, 320, 240, "Brondel smoke")) {
    std::fprintf(stderr, "sdl_smoke: no display\n");
    return 77;
  }
  if (ScreenWidth() != 320 || ScreenHeight() != 240) return Fail("desktop size differs from the window");
  std::string typed;
  bool sawKey = false;
  CreateParams p;
  p.className = "Smoke";
  p.title = "Smoke";
  p.style = 0x00C80000 | kWsVisible;
  p.rect = {20, 20, 220, 160};
  p.proc = [&](Hwnd h, uint32_t m, Wparam w, Lparam l) -> Lresult {
    if (m == kWmPaint) {
      PaintStruct ps;
      Dc* dc = BeginPaint(h, &ps);
      dc->FillRect(GetClientRect(h), Rgb(255, 255, 255));
      dc->FillRect({10, 10, 60, 40}, Rgb(200, 0, 0));
      dc->SetBkMode(kTransparent);
      dc->TextOut(10, 50, "Quotation \xA3 1,234.00");
      EndPaint(h, &ps);
      return 0;
    }
    if (m == kWmKeyDown && w == kVkDown) sawKey = true;
    if (m == kWmChar && IsTypedChar(l)) typed += static_cast<char>(w);
    return DefWindowProc(h, m, w, l);
  };
  Hwnd win = CreateWindow(p);
  if (!win) return Fail("no window");
  SetFocus(win);

  // Keys and text arrive through SDL's own event queue.
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.scancode = SDL_SCANCODE_DOWN;
  key.key.keysym.sym = SDLK_DOWN;
  SDL_PushEvent(&key);
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  // The literal is split because the hex escape would otherwise take the a as one more digit. The
  // CJK character has no Windows-1252 code, so the text expected at the end is only the pound and
  // the a.
  std::snprintf(text.text.text, sizeof text.text.text, "%s", "\xC2\xA3\xE4\xB8\xAD" "a");  // pound, a CJK character, a
  SDL_PushEvent(&text);

  uint32_t start = SDL_GetTicks();
  Msg m;
  while (SDL_GetTicks() - start < 1500) {
    while (PeekMessage(&m, 0, 0, 0, kPmRemove)) {
      TranslateMessage(m);
      DispatchMessage(m);
    }
    WaitMessage(20);
    if (sawKey && typed.size() >= 2) break;
  }
  PresentDesktop();
  // SDL numbers its windows from 1, so this finds the host window as long as it was the first one
  // created.
  SDL_Window* sdlWin = SDL_GetWindowFromID(1);
  if (!sdlWin) return Fail("no SDL window");
  SDL_Surface* surf = SDL_GetWindowSurface(sdlWin);
  if (!surf) return Fail("no window surface");
  // Red covers client x 10 to 60 and y 10 to 40, so client 30,20 is well inside it and above the
  // text at y 50.
  Point red = ClientToScreen(win, {30, 20});
  if (!PixelIs(surf, red.x, red.y, 200, 0, 0)) return Fail("the painted rectangle is not on the screen");
  // 300,220 lies beyond the window's right edge at 220 and its bottom at 160, so the desktop shows
  // there.
  if (!PixelIs(surf, 300, 220, 0, 128, 128)) return Fail("the desktop background is not on the screen");
  if (!sawKey) return Fail("the key did not arrive");
  if (typed != "\xA3" "a") return Fail("typed text did not arrive as Windows-1252");
  StopPlatform();
  std::printf("sdl_smoke: ok\n");
  return 0;
}
