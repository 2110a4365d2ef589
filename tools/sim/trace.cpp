#include "sim/trace.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "game/state.h"

namespace vorlimba::sim {

namespace {

constexpr size_t kDrainSize = 1 << 20;

template <typename Int>
void AppendInt(std::string& out, Int value) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, end);
}

// A JSON array of integers: [a,b,c].
template <typename... Ints>
void AppendIntArray(std::string& out, Ints... values) {
  out += '[';
  const char* separator = "";
  ((out += separator, AppendInt(out, values), separator = ","), ...);
  out += ']';
}

void AppendShot(std::string& out, const Shot& s) {
  AppendIntArray(out, s.Active, s.X, s.Y, s.DX, s.DY);
}

void AppendInvader(std::string& out, const Invader& v) {
  AppendIntArray(out, v.Exploding, v.Alive, v.X, v.Y);
}

void AppendShield(std::string& out, const ShieldBlock& b) {
  AppendIntArray(out, b.Alive, b.X, b.Y);
}

template <typename T, size_t N, typename F>
void AppendArray(std::string& out, const char* key, const std::array<T, N>& items, F append) {
  out += ",\"";
  out += key;
  out += "\":[";
  for (size_t i = 0; i < N; ++i) {
    if (i > 0) out += ',';
    append(out, items[i]);
  }
  out += ']';
}

}  // namespace

void AppendNumber(std::string& out, float value) {
  char digits[64];
  const auto [end, ec] =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed);
  out.append(digits, end);
}

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 15];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

void AppendTraceLine(std::string& out, uint64_t iteration, uint32_t clock, const Core& core) {
  out += "{\"i\":";
  AppendInt(out, iteration);
  out += ",\"t\":";
  AppendInt(out, clock);

  // Every scalar of the game state, in the order the state lists them.
  const struct {
    const char* name;
    int16_t value;
  } scalars[] = {
      {"InGame", gs.InGame},
      {"Stage", gs.Stage},
      {"StageRunning", gs.StageRunning},
      {"SecondTicks", gs.SecondTicks},
      {"Energy", gs.Energy},
      {"GameOverOn", gs.GameOverOn},
      {"EndingOn", gs.EndingOn},
      {"InvadersLeft", gs.InvadersLeft},
      {"PlayerX", gs.PlayerX},
      {"PlayerY", gs.PlayerY},
      {"Drift", gs.Drift},
      {"FireDelay", gs.FireDelay},
      {"PlayerHit", gs.PlayerHit},
      {"PlayerShown", gs.PlayerShown},
      {"MarchDirA", gs.MarchDirA},
      {"MarchDirB", gs.MarchDirB},
      {"MarchDelayA", gs.MarchDelayA},
      {"MarchDelayB", gs.MarchDelayB},
      {"ExplosionDelay", gs.ExplosionDelay},
      {"FireCooldown", gs.FireCooldown},
      {"ShotSlotLimit", gs.ShotSlotLimit},
      {"ShieldCursorX", gs.ShieldCursorX},
      {"ShieldCursorY", gs.ShieldCursorY},
      {"BossAlive", gs.BossAlive},
      {"BossX", gs.BossX},
      {"BossY", gs.BossY},
      {"BossDirX", gs.BossDirX},
      {"BossDirY", gs.BossDirY},
      {"BossLife", gs.BossLife},
      {"BossFlash", gs.BossFlash},
      {"BossRoll", gs.BossRoll},
      {"BossAttacking", gs.BossAttacking},
      {"BossExploding", gs.BossExploding},
      {"LaserOn", gs.LaserOn},
      {"LaserX", gs.LaserX},
      {"LaserY", gs.LaserY},
      {"LaserDY", gs.LaserDY},
      {"LaserFrame", gs.LaserFrame},
  };
  for (const auto& s : scalars) {
    out += ",\"";
    out += s.name;
    out += "\":";
    AppendInt(out, s.value);
  }

  AppendArray(out, "PlayerShots", gs.PlayerShots, AppendShot);
  AppendArray(out, "ShotsA", gs.ShotsA, AppendShot);
  AppendArray(out, "ShotsB", gs.ShotsB, AppendShot);
  AppendArray(out, "InvadersA", gs.InvadersA, AppendInvader);
  AppendArray(out, "InvadersB", gs.InvadersB, AppendInvader);
  AppendArray(out, "Shields", gs.Shields, AppendShield);

  const Gauge& gauge = core.gauge();
  out += ",\"sen\":[";
  out += gauge.sen.visible ? "true" : "false";
  out += ',';
  AppendNumber(out, gauge.sen.x2);
  out += "],\"moto\":";
  out += gauge.moto.visible ? "true" : "false";

  out += ",\"draws\":[";
  bool first = true;
  for (const DrawCall& d : core.playfield().draws()) {
    if (!first) out += ',';
    first = false;
    out += d.source == Picture::PicTitle ? "[\"title\"," : "[\"atlas\",";
    for (const int v : {d.dx, d.dy, d.w, d.h, d.sx}) {
      AppendInt(out, v);
      out += ',';
    }
    AppendInt(out, d.sy);
    out += ']';
  }
  out += "],\"texts\":[";
  first = true;
  for (const TextCall& t : core.playfield().texts()) {
    if (!first) out += ',';
    first = false;
    out += '[';
    AppendNumber(out, t.x);
    out += ',';
    AppendNumber(out, t.y);
    out += ',';
    AppendJsonString(out, t.text);
    out += ']';
  }
  out += "],\"rnd\":";
  AppendInt(out, core.rnd_count());
  out += "}\n";
}

TraceFile::~TraceFile() {
  if (file_ != nullptr && !is_stdout_) std::fclose(file_);
}

bool TraceFile::Open(const std::string& path, std::string& error) {
  path_ = path;
  is_stdout_ = path == "-";
  file_ = is_stdout_ ? stdout : std::fopen(path.c_str(), "wb");
  if (file_ == nullptr) return Fail(error);
  buffer_.reserve(kDrainSize + 65536);
  return true;
}

bool TraceFile::Write(uint64_t iteration, uint32_t clock, const Core& core, std::string& error) {
  AppendTraceLine(buffer_, iteration, clock, core);
  return buffer_.size() < kDrainSize || Drain(error);
}

bool TraceFile::Drain(std::string& error) {
  if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size()) {
    return Fail(error);
  }
  buffer_.clear();
  return true;
}

bool TraceFile::Close(std::string& error) {
  if (file_ == nullptr) return true;
  bool ok = Drain(error);
  if (ok && std::fflush(file_) != 0) ok = Fail(error);
  if (!is_stdout_) {
    if (std::fclose(file_) != 0 && ok) ok = Fail(error);
  }
  file_ = nullptr;
  return ok;
}

bool TraceFile::Fail(std::string& error) {
  const int e = errno;
  error = "cannot write the trace " + (is_stdout_ ? std::string("to standard output") : path_) +
          ": " + std::strerror(e);
  return false;
}

}  // namespace vorlimba::sim
