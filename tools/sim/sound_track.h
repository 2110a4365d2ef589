// The run's sounds: the cues as JSON lines, and the sound track as a WAV file, each cue's
// sound starting at the virtual time its pass's frame was first shown.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "platform/sound/cue.h"
#include "sim/lines_file.h"

namespace vorlimba::sim {

// Writes `{"i": N, "cues": ["stage", "march"]}` lines, one for each pass with a cue.
class CuesFile {
 public:
  // Opens `path` for writing ("-": standard output). False with `error` set on failure.
  bool Open(const std::string& path, std::string& error);
  bool Write(uint64_t iteration, CueSet cues, std::string& error);
  // Writes what is left and closes the file. After a failed Write, only closes it.
  bool Close(std::string& error);

 private:
  LinesFile file_{"the cues", 65536};
};

// The line of one pass's cues, with its newline.
std::string CuesLine(uint64_t iteration, CueSet cues);

// A WAV file (16-bit mono) holds at most this many samples: its sizes are 32-bit counts of
// bytes, the header's 36 among them.
inline constexpr uint64_t kMaxWavSamples = (uint64_t{0xFFFFFFFF} - 36) / 2;

// The sound track of a run, told the virtual times of the frames as they are shown. Times are
// counted from the window's first show (T0) on and never wrap, however the 32-bit clock does.
class SoundTrack {
 public:
  explicit SoundTrack(uint32_t t0) : clock_(t0) {}

  // A pass's frame is first shown at `now` with `cues`.
  void Cues(uint32_t now, CueSet cues);
  // A frame is presented at `now`.
  void Presented(uint32_t now);
  // The track's length in samples: up to two seconds after the last presented frame.
  uint64_t samples() const;
  bool TooLong() const { return samples() > kMaxWavSamples; }

  // The whole track as a WAV file, its samples mixed at full volume as they are written.
  // False with `error` set when it cannot be written.
  bool Write(std::FILE* file, std::string& error) const;

 private:
  uint64_t Advance(uint32_t now);

  uint32_t clock_;
  uint64_t elapsed_ms_ = 0;
  uint64_t last_presented_ms_ = 0;
  std::vector<std::pair<uint64_t, CueSet>> cues_;  // the sample each starts at
};

}  // namespace vorlimba::sim
