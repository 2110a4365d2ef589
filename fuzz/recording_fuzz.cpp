// Feeds any bytes to the window's reading of a recording (vorlimba --replay FILE): the file is
// read as the game reads it, then played pump by pump into a keyboard, as the replay does.
// Besides not crashing, it must give either one short printable error line and no events, or
// a recording whose pumps, up to its last line, each tick exactly where a tick line says, close
// where a close line says and leave each key held as its last line says; past its last line the
// clock decides the ticks again.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "platform/script/player.h"
#include "platform/script/script.h"

namespace {

using vorlimba::Delivery;
using vorlimba::Key;
using vorlimba::ScriptEvent;

void Require(bool condition) {
  if (!condition) std::abort();
}

// The file the inputs are written to, one at a time: the reader is given a real file. It is
// removed when the fuzzer ends.
char recording_path[64];

void RemoveRecording() {
  ::unlink(recording_path);
}

const char* RecordingPath() {
  if (recording_path[0] == '\0') {
    std::snprintf(recording_path, sizeof recording_path, "/tmp/vorlimba-fuzz-%ld.keys",
                  static_cast<long>(::getpid()));
    std::atexit(RemoveRecording);
  }
  return recording_path;
}

void WriteFile(const char* path, const uint8_t* data, size_t size) {
  const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Require(fd >= 0);
  while (size > 0) {
    const ssize_t put = ::write(fd, data, size);
    Require(put > 0);
    data += put;
    size -= static_cast<size_t>(put);
  }
  ::close(fd);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = RecordingPath();
  WriteFile(path, data, size);
  vorlimba::ScriptResult read = vorlimba::LoadRecording(path);
  if (!read.error.empty()) {
    Require(read.events.empty());
    Require(read.error.size() < 600);
    for (const char c : read.error)
      Require(c >= ' ' && c <= '~');
    return 0;
  }
  const std::vector<ScriptEvent> events = read.events;
  Require(vorlimba::IsRecording(events));

  // Each pump that delivers events, and what the file says of it.
  struct Pump {
    bool tick = false;
    bool close = false;
  };
  std::map<uint64_t, Pump> pumps;
  for (const ScriptEvent& e : events) {
    Pump& pump = pumps[e.iteration];
    if (e.action == ScriptEvent::Action::Tick) pump.tick = true;
    if (e.action == ScriptEvent::Action::Close) pump.close = true;
  }
  const uint64_t last = events.back().iteration;

  vorlimba::ScriptPlayer player(std::move(read.events));
  vorlimba::Keyboard keys;
  std::map<Key, bool> held;
  size_t next = 0;
  for (const auto& [iteration, pump] : pumps) {
    Require(player.RecordingLasts(iteration));
    const Delivery delivered = player.Deliver(iteration, keys);
    Require(delivered.tick == (pump.tick ? Delivery::Tick::Recorded : Delivery::Tick::NotRecorded));
    Require(delivered.close == pump.close);
    for (; next < events.size() && events[next].iteration == iteration; ++next) {
      const ScriptEvent& e = events[next];
      if (e.action == ScriptEvent::Action::Down) held[e.key] = true;
      if (e.action == ScriptEvent::Action::Up) held[e.key] = false;
    }
    for (const auto& [key, is_held] : held)
      Require(keys.Held(key) == is_held);
    // A pump between two that deliver events delivers nothing, and no tick.
    if (iteration < last && pumps.count(iteration + 1) == 0) {
      const Delivery quiet = player.Deliver(iteration + 1, keys);
      Require(!quiet.close && quiet.tick == Delivery::Tick::NotRecorded);
    }
  }
  Require(next == events.size());
  if (last < UINT64_MAX) {
    Require(!player.RecordingLasts(last + 1));
    Require(player.Deliver(last + 1, keys).tick == Delivery::Tick::FromClock);
  }
  return 0;
}
