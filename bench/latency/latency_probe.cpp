// How long a key takes to reach the screen: the time from pressing Left or Right to the
// cannon's pixels moving in the game's window.
//
//   vorlimba_latency_probe --display :N --window ID [--samples 240] [--seed S] [--raw FILE]
//
// The game must be in stage play with the cannon standing, its window on the X server
// `--display`. For each sample the probe waits a random time (so the press lands at a random
// moment of the game's 50 ms frame), reads where the cannon stands, presses Left or Right
// through the XTEST extension (the way a keyboard's key reaches the server), then reads the
// cannon's rows of the window through MIT-SHM as fast as the server hands them over until the
// cannon has moved, and releases the key. The direction is chosen to keep the cannon near the
// middle. A sample where the cannon cannot be told apart (an explosion over it) or moved other
// than one step is set aside and taken again.
//
// Prints min, median, 90th percentile and max over the samples, and the time one read of the
// window took. Exit status 1 when it could not measure.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSize = 180;
constexpr int kCannonTop = 170;  // the cannon's sprite: rows 170..175, 9 columns wide
constexpr int kCannonRows = 6;
constexpr int kCannonWidth = 9;
constexpr int kStep = 5;  // pixels the cannon moves in a frame its key is held
constexpr uint32_t kCannonGreen = 0x00FF00;
constexpr auto kGiveUp = std::chrono::seconds(2);

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "latency_probe: %s\n", what.c_str());
  std::exit(1);
}

struct Options {
  std::string display;
  Window window = 0;
  int samples = 240;
  uint64_t seed = 0;
  bool seeded = false;
  std::string raw;
};

Options Parse(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (i + 1 >= argc) Fail("option " + std::string(arg) + " needs a value");
    const char* value = argv[++i];
    char* end = nullptr;
    if (arg == "--display") {
      o.display = value;
    } else if (arg == "--window") {
      o.window = std::strtoul(value, &end, 0);
      if (*end != '\0' || o.window == 0) Fail("--window: not a window id: " + std::string(value));
    } else if (arg == "--samples") {
      o.samples = static_cast<int>(std::strtol(value, &end, 10));
      if (*end != '\0' || o.samples < 1) Fail("--samples: not a count: " + std::string(value));
    } else if (arg == "--seed") {
      o.seed = std::strtoull(value, &end, 10);
      if (*end != '\0') Fail("--seed: not a number: " + std::string(value));
      o.seeded = true;
    } else if (arg == "--raw") {
      o.raw = value;
    } else {
      Fail("unknown option " + std::string(arg));
    }
  }
  if (o.display.empty() || o.window == 0) Fail("--display and --window are needed");
  return o;
}

// The cannon's rows of the window, read through a shared-memory image.
class CannonRows {
 public:
  CannonRows(Display* dpy, Window window) : dpy_(dpy), window_(window) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(dpy, window, &attributes) == 0) Fail("cannot read the window");
    if (attributes.width != kSize || attributes.height != kSize) {
      Fail("the window is not 180 x 180");
    }
    image_ = XShmCreateImage(dpy, attributes.visual, static_cast<unsigned>(attributes.depth),
                             ZPixmap, nullptr, &shm_, kSize, kCannonRows);
    if (image_ == nullptr || image_->bits_per_pixel != 32) Fail("no 32-bit shared image");
    const auto bytes = static_cast<size_t>(image_->bytes_per_line) * kCannonRows;
    shm_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shm_.shmid < 0) Fail("shmget failed");
    shm_.shmaddr = image_->data = static_cast<char*>(shmat(shm_.shmid, nullptr, 0));
    shm_.readOnly = False;
    if (XShmAttach(dpy, &shm_) == 0) Fail("XShmAttach failed");
    XSync(dpy, False);
    // Marked for removal now: it goes when the server and this process have both let go.
    shmctl(shm_.shmid, IPC_RMID, nullptr);
  }

  ~CannonRows() {
    XShmDetach(dpy_, &shm_);
    XSync(dpy_, False);
    shmdt(shm_.shmaddr);
    image_->data = nullptr;
    XDestroyImage(image_);
  }

  // The cannon's left edge as the server shows it now; none while it cannot be told apart.
  std::optional<int> CannonLeft() {
    if (XShmGetImage(dpy_, window_, image_, 0, kCannonTop, AllPlanes) == 0) {
      Fail("the window can no longer be read (has the game ended?)");
    }
    ++reads_;
    int first = kSize;
    int last = -1;
    int count = 0;
    for (int y = 0; y < kCannonRows; ++y) {
      const auto* row =
          reinterpret_cast<const uint32_t*>(image_->data + y * image_->bytes_per_line);
      for (int x = 0; x < kSize; ++x) {
        if ((row[x] & 0xFFFFFF) != kCannonGreen) continue;
        first = std::min(first, x);
        last = std::max(last, x);
        ++count;
      }
    }
    // The cannon's sprite has green in every one of its nine columns.
    if (last - first + 1 != kCannonWidth || count < kCannonWidth) return std::nullopt;
    return first;
  }

  long reads() const { return reads_; }

 private:
  Display* dpy_;
  Window window_;
  XShmSegmentInfo shm_{};
  XImage* image_ = nullptr;
  long reads_ = 0;
};

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(const std::vector<double>& sorted) {
  const size_t n = sorted.size();
  return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

double Percentile(const std::vector<double>& sorted, double p) {
  // The nearest-rank percentile: the smallest sample with at least p of them at or below it.
  const auto rank = static_cast<size_t>(std::ceil(p * static_cast<double>(sorted.size())));
  return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

void Measure(Display* dpy, const Options& options) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(dpy, &event_base, &error_base, &major, &minor)) Fail("no XTEST");
  if (!XShmQueryExtension(dpy)) Fail("no MIT-SHM");
  const KeyCode left = XKeysymToKeycode(dpy, XK_Left);
  const KeyCode right = XKeysymToKeycode(dpy, XK_Right);
  if (left == 0 || right == 0) Fail("no key codes for Left and Right");
  // Keys go to the window with the focus, as they would from a keyboard.
  XSetInputFocus(dpy, options.window, RevertToParent, CurrentTime);
  XSync(dpy, False);

  CannonRows rows(dpy, options.window);
  std::mt19937_64 random(options.seeded ? options.seed : std::random_device{}());
  // 60 ms for the release to reach the game and the cannon to stand, then a random moment of
  // the next frame.
  std::uniform_real_distribution<double> pause_ms(60.0, 110.0);

  std::vector<double> samples;
  int set_aside = 0;
  Clock::duration polling{};  // time spent reading the window after a press
  long polls = 0;
  while (static_cast<int>(samples.size()) < options.samples) {
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(pause_ms(random)));
    const std::optional<int> before = rows.CannonLeft();
    if (!before) {
      ++set_aside;
      continue;
    }
    const bool go_right = *before < (kSize - kCannonWidth) / 2;
    const KeyCode key = go_right ? right : left;

    const long reads_before = rows.reads();
    const Clock::time_point pressed = Clock::now();
    XTestFakeKeyEvent(dpy, key, True, CurrentTime);
    XFlush(dpy);
    std::optional<int> now;
    Clock::time_point seen;
    do {
      now = rows.CannonLeft();
      seen = Clock::now();
      if (seen - pressed > kGiveUp) Fail("the cannon did not move within 2 s of its key");
    } while (!now || *now == *before);
    XTestFakeKeyEvent(dpy, key, False, CurrentTime);
    XFlush(dpy);
    polling += seen - pressed;
    polls += rows.reads() - reads_before;

    if (*now - *before != (go_right ? kStep : -kStep)) {
      ++set_aside;
      continue;
    }
    samples.push_back(Ms(seen - pressed));
  }

  if (!options.raw.empty()) {
    FILE* out = std::fopen(options.raw.c_str(), "w");
    if (out == nullptr) Fail("cannot write " + options.raw);
    for (double s : samples)
      std::fprintf(out, "%.3f\n", s);
    std::fclose(out);
  }
  std::vector<double> sorted = samples;
  std::sort(sorted.begin(), sorted.end());
  std::printf("samples %zu\n", sorted.size());
  std::printf("set_aside %d\n", set_aside);
  std::printf("min_ms %.2f\n", sorted.front());
  std::printf("median_ms %.2f\n", Median(sorted));
  std::printf("p90_ms %.2f\n", Percentile(sorted, 0.9));
  std::printf("max_ms %.2f\n", sorted.back());
  std::printf("read_us %.1f\n", 1000.0 * Ms(polling) / static_cast<double>(std::max(1L, polls)));
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  Display* dpy = XOpenDisplay(options.display.c_str());
  if (dpy == nullptr) Fail("cannot connect to " + options.display);
  Measure(dpy, options);
  XCloseDisplay(dpy);
  return 0;
}
