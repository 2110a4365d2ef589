// The presenter every window shows its frames through: a new frame sends only the rows that
// changed, a frame drawn as the one on screen sends nothing, what lies over the frame is drawn
// over the whole window, and pixels that hold nothing of ours, or a send
// that failed, make the next picture whole.
#include "platform/window/presenter.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "platform/core.h"
#include "queued_window.h"

namespace vorlimba::testing {
namespace {

// A window of 400 x 380 pixels: the playfield at factor 2, black around it.
struct FakeSurface final : WindowSurface {
  static constexpr int kWidth = 400, kHeight = 380;

  std::optional<WindowPixels> Pixels(bool& is_fresh) override {
    is_fresh = fresh;
    fresh = false;
    return WindowPixels{pixels.data(), kWidth, kHeight, kWidth * sizeof(Rgb)};
  }
  bool Send(const WindowPixels&, const Viewport& at, RowSpan rows, bool whole, Sent) override {
    at_ = at;
    if (!rows.empty()) sent.push_back(whole ? RowSpan{-1, -1} : rows);
    return !fail;
  }
  Rgb At(int x, int y) const {
    return pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)];
  }

  std::vector<Rgb> pixels = std::vector<Rgb>(static_cast<size_t>(kWidth) * kHeight, 0x123456);
  std::vector<RowSpan> sent;  // {-1, -1}: the whole window
  bool fresh = true;
  bool fail = false;
  Viewport at_;
};

constexpr RowSpan kWhole{-1, -1};

TEST(Presenter, SendsTheRowsThatChangedAndTheWholeWindowWhenItMust) {
  QueuedWindow window;
  Core core(window, nullptr);
  FakeSurface surface;
  Presenter presenter(surface);

  presenter.Show(core);
  EXPECT_EQ(surface.sent, (std::vector<RowSpan>{kWhole})) << "the first picture is whole";
  EXPECT_EQ(surface.At(0, 0), 0u) << "black around the playfield";
  EXPECT_EQ(surface.at_, (Viewport{20, 10, 2}));

  presenter.Present(core);
  EXPECT_EQ(surface.sent.size(), 1u) << "the frame on screen again: nothing sent";

  core.playfield().BlitOr(0, 50, 20, 10, Picture::PicAllChar, 0, 0);
  presenter.Present(core);
  ASSERT_EQ(surface.sent.size(), 2u);
  EXPECT_EQ(surface.sent[1], (RowSpan{50, 60})) << "only the rows that changed";

  // A send that fails: the rows are sent again, and the window whole.
  core.playfield().Clear();
  surface.fail = true;
  presenter.PresentEarly(core);
  surface.fail = false;
  core.playfield().BlitOr(0, 100, 20, 5, Picture::PicAllChar, 0, 0);
  presenter.Present(core);
  EXPECT_EQ(surface.sent.back(), kWhole);

  // Pixels that hold nothing of ours (a new size) are drawn whole.
  surface.fresh = true;
  core.playfield().Clear();
  presenter.Present(core);
  EXPECT_EQ(surface.sent.back(), kWhole);
  EXPECT_TRUE(presenter.current());
}

TEST(Presenter, WhatLiesOverTheFrameIsDrawnWithTheWholeWindow) {
  QueuedWindow window;
  Core core(window, nullptr);
  InstallCore(core);
  FakeSurface surface;
  Presenter presenter(surface);
  presenter.Show(core);
  const Rgb before = surface.At(200, 200);

  core.ShowNote("a note");  // the window shows it (QueuedWindow keeps the overlay)
  presenter.ShowOverlay(core);
  EXPECT_EQ(surface.sent.back(), kWhole);
  int changed = 0;
  for (int y = 10; y < 370; ++y)
    for (int x = 20; x < 380; ++x)
      changed += surface.At(x, y) != before ? 1 : 0;
  EXPECT_GT(changed, 0) << "the note is drawn over the frame";
  EXPECT_EQ(surface.At(0, 0), 0u) << "and only over the playfield";

  // While it lies there, a new frame is drawn whole, with it.
  core.playfield().BlitOr(0, 0, 20, 10, Picture::PicAllChar, 0, 0);
  presenter.Present(core);
  EXPECT_EQ(surface.sent.back(), kWhole);
}

}  // namespace
}  // namespace vorlimba::testing
