// The headless backend: a desktop in memory for tests. Input comes from
// automation; the only events of its own are the host window's answers.
#include "platform/backend.h"

#include <deque>

namespace plat {
namespace {

class HeadlessBackend : public Backend {
 public:
  HeadlessBackend(int w, int h) : width_(w), height_(h) {}
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  void Present(const uint8_t*, int, int, int, const Rect&) override { ++frames_; }
  bool NextEvent(InputEvent* ev, int) override {
    if (pending_.empty()) return false;
    *ev = pending_.front();
    pending_.pop_front();
    return true;
  }
  void SetCursorShape(CursorShape) override {}
  void Beep(unsigned) override {}
  std::string Name() const override { return "headless"; }
  void Resize(int w, int h) override {
    width_ = w;
    height_ = h;
  }
  // As a desktop's window manager would: the host goes at once.
  void MinimiseHost() override {
    InputEvent e;
    e.kind = InputEvent::Kind::kHostMinimised;
    pending_.push_back(e);
  }

 private:
  int width_;
  int height_;
  int frames_ = 0;
  std::deque<InputEvent> pending_;
};

}  // namespace

std::unique_ptr<Backend> MakeHeadlessBackend(int width, int height) {
  return std::make_unique<HeadlessBackend>(width, height);
}

}  // namespace plat
