// The headless backend: a desktop in memory for tests. Input comes only
// from automation, so there is never anything to take from here.
#include "platform/backend.h"

namespace plat {
namespace {

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend(int w, int h) : width_(w), height_(h) {}
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Present(const uint8_t*, int, int, int, const Rect&) override { ++frames_; }
  bool NextEvent(InputEvent*, int) override { return false; }
  void SetCursorShape(CursorShape) override {}
  void Beep(unsigned) override {}
  std::string Name() const override { return "headless"; }
  void Resize(int w, int h) override {
    width_ = w;
    height_ = h;
  }

 private:
  int width_;
  int height_;
  int frames_ = 0;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(int width, int height) {
  return std::make_unique<HeadlessBackend>(width, height);
}

}  // namespace plat
