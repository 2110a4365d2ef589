// The floor under the window's processor time: a program that does nothing but wake N times a
// second (the title pumps 62 times a second, play 20 times), measured alongside the game by
// bench/window/window_bench.py. On a virtual machine a wake-up alone can cost tens of
// microseconds, which no work saved in the game can take away.
//
//   vorlimba_wake_reference N      runs until it is ended by a signal
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  const long hz = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
  if (hz < 1 || hz > 1000) {
    std::fprintf(stderr, "usage: vorlimba_wake_reference WAKES_PER_SECOND (1..1000)\n");
    return 2;
  }
  const auto period = std::chrono::microseconds(1'000'000 / hz);
  auto next = std::chrono::steady_clock::now();
  for (;;) {
    next += period;
    std::this_thread::sleep_until(next);
  }
}
