// Handing the composed desktop to a real host: a frame goes out when the
// desktop changed, and again whole when the host lost what it showed.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/message.h"

namespace plat {
namespace {

struct Frame {
  Rect dirty;
  std::vector<uint8_t> pixels;
};

// Stands for the SDL window: not headless, so the queue presents before it
// waits; the test feeds the host's events and reads the frames it got.
class RecordingHost : public Backend {
 public:
  RecordingHost(std::deque<InputEvent>* events, std::vector<Frame>* frames) : events_(events), frames_(frames) {}
  int Width() const override { return 320; }
  int Height() const override { return 200; }
  void Present(const uint8_t* pixels, int, int height, int stride, const Rect& dirty) override {
    frames_->push_back(Frame{dirty, std::vector<uint8_t>(pixels, pixels + static_cast<size_t>(height) * stride)});
  }
  bool NextEvent(InputEvent* ev, int) override {
    if (events_->empty()) return false;
    *ev = events_->front();
    events_->pop_front();
    return true;
  }
  void SetCursorShape(CursorShape) override {}
  void Beep(unsigned) override {}
  std::string Name() const override { return "recording"; }

 private:
  std::deque<InputEvent>* events_;
  std::vector<Frame>* frames_;
};

class HostFrames : public ::testing::Test {
 protected:
  void SetUp() override { StartPlatformWith(std::make_unique<RecordingHost>(&events, &frames)); }
  void TearDown() override { StopPlatform(); }
  void Idle() {
    for (int i = 0; i < 3; ++i) WaitMessage(0);
  }
  std::deque<InputEvent> events;
  std::vector<Frame> frames;
};

// A window manager that resizes a new window sends its expose while the
// host's own surface is being made again; the picture must still arrive.
TEST_F(HostFrames, AnExposeBringsTheWholePictureAgainAndNothingElseRepeatsAFrame) {
  Idle();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].dirty, (Rect{0, 0, 320, 200}));
  Idle();
  EXPECT_EQ(frames.size(), 1u) << "an unchanged desktop is presented again";

  InputEvent exposed;
  exposed.kind = InputEvent::Kind::kHostExposed;
  events.push_back(exposed);
  Idle();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[1].dirty, (Rect{0, 0, 320, 200}));
  EXPECT_EQ(frames[1].pixels, frames[0].pixels);
  Idle();
  EXPECT_EQ(frames.size(), 2u) << "one expose, one frame";

  // Two exposes before the next wait: one frame answers both.
  events.push_back(exposed);
  events.push_back(exposed);
  Idle();
  EXPECT_EQ(frames.size(), 3u);
}

}  // namespace
}  // namespace plat
