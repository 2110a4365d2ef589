/*
 * Collects the run's cues against a clock of its own and turns them into JSON lines or a mixed
 * 16-bit WAV. During the run Cues and Presented both move that clock through Advance, so they must
 * be called in time order. Write comes afterwards and mixes the samples block by block from the
 * stored start positions.
 */
#include "sim/sound_track.h"

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/os/text.h"
#include "platform/sound/mixer.h"

namespace vorlimba::sim {

namespace {

constexpr size_t kDrainSize = 65536;
constexpr uint64_t kSamplesPerMs = sound::kSampleRate / 1000;
constexpr uint64_t kTailMs = 2000;

void PutLittle(std::string& out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i)
    out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

}  // namespace

std::string CuesLine(uint64_t iteration, CueSet cues) {
  std::string line = "{\"i\": " + std::to_string(iteration) + ", \"cues\": [";
  bool first = true;
  cues.ForEach([&](Cue cue) {
    if (!first) line += ", ";
    first = false;
    line += '"';
    line += CueName(cue);
    line += '"';
  });
  line += "]}\n";
  return line;
}

bool CuesFile::Open(const std::string& path, std::string& error) {
  return file_.Open(path, error);
}

bool CuesFile::Write(uint64_t iteration, CueSet cues, std::string& error) {
  return file_.Append(CuesLine(iteration, cues), error);
}

bool CuesFile::Close(std::string& error) {
  return file_.Close(error);
}

// The subtraction is done in 32 bits and so survives a wrap: going from 4294967290 to 10 adds 16
// ms. A second call at the same time adds 0.
uint64_t SoundTrack::Advance(uint32_t now) {
  // The clock only goes forward, by less than 2^32 ms between two frames.
  elapsed_ms_ += static_cast<uint32_t>(now - clock_);
  clock_ = now;
  return elapsed_ms_;
}

void SoundTrack::Cues(uint32_t now, CueSet cues) {
  cues_.emplace_back(Advance(now) * kSamplesPerMs, cues);
}

void SoundTrack::Presented(uint32_t now) {
  last_presented_ms_ = Advance(now);
}

// A last frame at 1000 ms gives (1000 + 2000) * 48 = 144000 samples.
uint64_t SoundTrack::samples() const {
  return (last_presented_ms_ + kTailMs) * kSamplesPerMs;
}

bool SoundTrack::Write(std::FILE* file, std::string& error) const {
  const uint64_t total = samples();
  const uint64_t bytes = total * 2;
  std::string out;
  out.reserve(kDrainSize + 4096);
  out += "RIFF";
  // The 36 counts the bytes from here to the samples, this field aside: 4 for WAVE, 24 for the
  // format chunk and 8 for the data chunk's head. Both sizes keep only 32 bits, so TooLong must be
  // false.
  PutLittle(out, 36 + bytes, 4);
  out += "WAVEfmt ";
  PutLittle(out, 16, 4);                      // the format's size
  PutLittle(out, 1, 2);                       // whole-number samples
  PutLittle(out, 1, 2);                       // one channel
  PutLittle(out, sound::kSampleRate, 4);      // samples a second
  PutLittle(out, sound::kSampleRate * 2, 4);  // bytes a second
  PutLittle(out, 2, 2);                       // bytes a sample
  PutLittle(out, 16, 2);                      // bits a sample
  out += "data";
  PutLittle(out, bytes, 4);

  auto drain = [&]() {
    if (std::fwrite(out.data(), 1, out.size(), file) != out.size()) {
      error = std::strerror(errno);
      return false;
    }
    output_progress.fetch_add(1, std::memory_order_relaxed);
    out.clear();
    return true;
  };

  sound::Mixer mixer;
  std::array<int16_t, 4096> block;
  uint64_t at = 0;
  size_t next = 0;
  while (at < total) {
    while (next < cues_.size() && cues_[next].first <= at)
      mixer.Play(cues_[next++].second);
    // A block stops at the next cue so that it starts on its exact sample: at 94208 with a cue at
    // 96000, n is 1792 instead of 4096. Cues already due were played above, so n is never 0.
    uint64_t until = total;
    if (next < cues_.size()) until = std::min(until, cues_[next].first);
    const size_t n = static_cast<size_t>(std::min<uint64_t>(until - at, block.size()));
    mixer.Render(std::span(block.data(), n));
    for (size_t k = 0; k < n; ++k)
      PutLittle(out, static_cast<uint16_t>(block[k]), 2);
    at += n;
    if (out.size() >= kDrainSize && !drain()) return false;
  }
  return drain();
}

}  // namespace vorlimba::sim
