#include "sim/trace.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <tuple>

namespace vorlimba::sim {

// A trace line is some three thousand characters, most of them small integers, and a run
// writes one for every frame. Each line is therefore written with one cursor straight into the
// file's buffer, which is first made big enough for the line at its widest (TraceLineBound):
// nothing on the way checks for room or grows a string.
namespace {

// The widest forms of what a line holds.
constexpr size_t kInt16Width = 6;    // -32768
constexpr size_t kIntWidth = 11;     // -2147483648
constexpr size_t kUint64Width = 20;  // 18446744073709551615
// The shortest fixed form of a float is at most 48 characters: "-0." and 45 decimals for the
// smallest subnormal, or a sign and 39 digits for the largest float.
constexpr size_t kNumberWidth = 64;
// Some writes below copy more bytes than they keep (a key copies 24, a number 4); the next
// write covers them, and the last one may reach this far past the widest line.
constexpr size_t kSlack = 32;

template <size_t N>
char* Put(char* out, const char (&text)[N]) {
  std::memcpy(out, text, N - 1);
  return out + N - 1;
}

// A key as it stands in the line, `,"Name":`, padded so that it is copied in one fixed move.
struct Key {
  char text[24] = {};
  size_t length = 0;

  template <size_t N>
  constexpr Key(const char (&name)[N]) : length(N - 1 + 4) {
    static_assert(N - 1 + 4 <= sizeof text, "a trace key longer than its padding");
    text[0] = ',';
    text[1] = '"';
    for (size_t i = 0; i + 1 < N; ++i)
      text[2 + i] = name[i];
    text[N + 1] = '"';
    text[N + 2] = ':';
  }
};

char* PutKey(char* out, const Key& key) {
  std::memcpy(out, key.text, sizeof key.text);
  return out + key.length;
}

// The text of -999..999, copied four bytes at a time: nearly every number of a line is one
// of these, and a table spares them the branches on sign and width.
struct ShortNumber {
  char text[4];
  uint32_t length;
};

constexpr int kShortMax = 999;

constexpr std::array<ShortNumber, 2 * kShortMax + 1> kShortNumbers = [] {
  std::array<ShortNumber, 2 * kShortMax + 1> table{};
  for (int n = -kShortMax; n <= kShortMax; ++n) {
    ShortNumber& s = table[static_cast<size_t>(n + kShortMax)];
    const int magnitude = n < 0 ? -n : n;
    size_t k = 0;
    if (n < 0) s.text[k++] = '-';
    if (magnitude >= 100) s.text[k++] = static_cast<char>('0' + magnitude / 100);
    if (magnitude >= 10) s.text[k++] = static_cast<char>('0' + magnitude / 10 % 10);
    s.text[k++] = static_cast<char>('0' + magnitude % 10);
    s.length = static_cast<uint32_t>(k);
  }
  return table;
}();

char* PutShort(char* out, int value) {
  const ShortNumber& s = kShortNumbers[static_cast<size_t>(value + kShortMax)];
  std::memcpy(out, s.text, sizeof s.text);
  return out + s.length;
}

// "00" to "99", for the rarer numbers of four digits and more.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (size_t n = 0; n < 100; ++n) {
    pairs[2 * n] = static_cast<char>('0' + n / 10);
    pairs[2 * n + 1] = static_cast<char>('0' + n % 10);
  }
  return pairs;
}();

// Any number, written from its last two digits back; kept out of line, so that the short path
// of the functions below stays small enough to inline everywhere.
template <typename Unsigned>
[[gnu::noinline]] char* PutLongUnsigned(char* out, Unsigned n) {
  char digits[24];
  char* first = digits + sizeof digits;
  while (n >= 100) {
    first -= 2;
    std::memcpy(first, &kDigitPairs[2 * static_cast<size_t>(n % 100)], 2);
    n = static_cast<Unsigned>(n / 100);
  }
  if (n >= 10) {
    first -= 2;
    std::memcpy(first, &kDigitPairs[2 * static_cast<size_t>(n)], 2);
  } else {
    *--first = static_cast<char>('0' + n);
  }
  const auto length = static_cast<size_t>(digits + sizeof digits - first);
  std::memcpy(out, first, length);
  return out + length;
}

template <typename Unsigned>
char* PutUnsigned(char* out, Unsigned n) {
  return n <= kShortMax ? PutShort(out, static_cast<int>(n)) : PutLongUnsigned(out, n);
}

[[gnu::noinline]] char* PutLongInt(char* out, int value) {
  auto magnitude = static_cast<unsigned>(value);
  if (value < 0) {
    *out++ = '-';
    magnitude = 0u - magnitude;
  }
  return PutLongUnsigned(out, magnitude);
}

char* PutInt(char* out, int value) {
  return value >= -kShortMax && value <= kShortMax ? PutShort(out, value) : PutLongInt(out, value);
}

char* PutBool(char* out, bool value) {
  return value ? Put(out, "true") : Put(out, "false");
}

char* PutNumber(char* out, float value) {
  return std::to_chars(out, out + kNumberWidth, value, std::chars_format::fixed).ptr;
}

// The most characters `text` takes as a JSON string: six for a byte written as \u00XX.
constexpr size_t JsonStringBound(size_t length) {
  return 2 + 6 * length;
}

char* PutJsonString(char* out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  *out++ = '"';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && c != '"' && c != '\\') {
      *out++ = c;
      continue;
    }
    *out++ = '\\';
    switch (c) {
      case '"':
      case '\\':
        *out++ = c;
        break;
      case '\n':
        *out++ = 'n';
        break;
      case '\r':
        *out++ = 'r';
        break;
      case '\t':
        *out++ = 't';
        break;
      case '\b':
        *out++ = 'b';
        break;
      case '\f':
        *out++ = 'f';
        break;
      default:
        out = Put(out, "u00");
        *out++ = kHex[byte >> 4];
        *out++ = kHex[byte & 15];
    }
  }
  *out++ = '"';
  return out;
}

// A JSON array of integers: [a,b,c].
template <typename... Ints>
char* PutIntArray(char* out, int first, Ints... rest) {
  *out++ = '[';
  out = PutInt(out, first);
  ((*out++ = ',', out = PutInt(out, rest)), ...);
  *out++ = ']';
  return out;
}

char* PutShot(char* out, const Shot& s) {
  return PutIntArray(out, s.Active, s.X, s.Y, s.DX, s.DY);
}
constexpr size_t kShotFields = 5;

char* PutInvader(char* out, const Invader& v) {
  return PutIntArray(out, v.Exploding, v.Alive, v.X, v.Y);
}
constexpr size_t kInvaderFields = 4;

char* PutShield(char* out, const ShieldBlock& b) {
  return PutIntArray(out, b.Alive, b.X, b.Y);
}
constexpr size_t kShieldFields = 3;

template <typename T, size_t N, typename F>
char* PutArray(char* out, const Key& key, const std::array<T, N>& items, F put) {
  out = PutKey(out, key);
  *out++ = '[';
  for (size_t i = 0; i < N; ++i) {
    if (i > 0) *out++ = ',';
    out = put(out, items[i]);
  }
  *out++ = ']';
  return out;
}

// The widest `,"key":[[...],...]` of `count` records of `fields` 16-bit integers.
constexpr size_t ArrayBound(const Key& key, size_t count, size_t fields) {
  return key.length + 2 + count * (1 + 2 + fields * (kInt16Width + 1));
}

template <typename Array>
constexpr size_t kCount = std::tuple_size_v<Array>;

// Every scalar of the game state, in the order the state lists them.
struct Scalar {
  Key key;
  int16_t GameState::*field;
};

constexpr Scalar kScalars[] = {
    {"InGame", &GameState::InGame},
    {"Stage", &GameState::Stage},
    {"StageRunning", &GameState::StageRunning},
    {"SecondTicks", &GameState::SecondTicks},
    {"Energy", &GameState::Energy},
    {"GameOverOn", &GameState::GameOverOn},
    {"EndingOn", &GameState::EndingOn},
    {"InvadersLeft", &GameState::InvadersLeft},
    {"PlayerX", &GameState::PlayerX},
    {"PlayerY", &GameState::PlayerY},
    {"Drift", &GameState::Drift},
    {"FireDelay", &GameState::FireDelay},
    {"PlayerHit", &GameState::PlayerHit},
    {"PlayerShown", &GameState::PlayerShown},
    {"MarchDirA", &GameState::MarchDirA},
    {"MarchDirB", &GameState::MarchDirB},
    {"MarchDelayA", &GameState::MarchDelayA},
    {"MarchDelayB", &GameState::MarchDelayB},
    {"ExplosionDelay", &GameState::ExplosionDelay},
    {"FireCooldown", &GameState::FireCooldown},
    {"ShotSlotLimit", &GameState::ShotSlotLimit},
    {"ShieldCursorX", &GameState::ShieldCursorX},
    {"ShieldCursorY", &GameState::ShieldCursorY},
    {"BossAlive", &GameState::BossAlive},
    {"BossX", &GameState::BossX},
    {"BossY", &GameState::BossY},
    {"BossDirX", &GameState::BossDirX},
    {"BossDirY", &GameState::BossDirY},
    {"BossLife", &GameState::BossLife},
    {"BossFlash", &GameState::BossFlash},
    {"BossRoll", &GameState::BossRoll},
    {"BossAttacking", &GameState::BossAttacking},
    {"BossExploding", &GameState::BossExploding},
    {"LaserOn", &GameState::LaserOn},
    {"LaserX", &GameState::LaserX},
    {"LaserY", &GameState::LaserY},
    {"LaserDY", &GameState::LaserDY},
    {"LaserFrame", &GameState::LaserFrame},
};

constexpr Key kPlayerShots{"PlayerShots"};
constexpr Key kShotsA{"ShotsA"};
constexpr Key kShotsB{"ShotsB"};
constexpr Key kInvadersA{"InvadersA"};
constexpr Key kInvadersB{"InvadersB"};
constexpr Key kShields{"Shields"};

// Everything but the draws and the texts, at its widest (each sizeof counts its literal's
// closing NUL as well: a byte to spare).
constexpr size_t kFixedBound = [] {
  size_t bound = sizeof "{\"i\":" + kUint64Width + sizeof ",\"t\":" + kUint64Width;
  for (const Scalar& s : kScalars)
    bound += s.key.length + kInt16Width;
  bound += ArrayBound(kPlayerShots, kCount<decltype(GameState::PlayerShots)>, kShotFields);
  bound += ArrayBound(kShotsA, kCount<decltype(GameState::ShotsA)>, kShotFields);
  bound += ArrayBound(kShotsB, kCount<decltype(GameState::ShotsB)>, kShotFields);
  bound += ArrayBound(kInvadersA, kCount<decltype(GameState::InvadersA)>, kInvaderFields);
  bound += ArrayBound(kInvadersB, kCount<decltype(GameState::InvadersB)>, kInvaderFields);
  bound += ArrayBound(kShields, kCount<decltype(GameState::Shields)>, kShieldFields);
  bound += sizeof ",\"sen\":[false," + kNumberWidth + sizeof "],\"moto\":false";
  bound += sizeof ",\"draws\":[" + sizeof "],\"texts\":[" + sizeof "],\"rnd\":" + kUint64Width;
  return bound + sizeof "}\n" + kSlack;
}();

// One draw, `["atlas",dx,dy,w,h,sx,sy],` at its widest.
constexpr size_t kDrawBound = sizeof "[\"atlas\"," + 6 * (kIntWidth + 1) + 2;
// One text, `[x,y,"text"],`, at its widest but for the text.
constexpr size_t kTextBound = 1 + 2 * (kNumberWidth + 1) + 2;

}  // namespace

size_t TraceLineBound(const Core& core) {
  size_t bound = kFixedBound + core.playfield().draws().size() * kDrawBound;
  for (const TextCall& t : core.playfield().texts())
    bound += kTextBound + JsonStringBound(t.text.size());
  return bound;
}

char* WriteTraceLine(char* out, uint64_t iteration, uint32_t clock, const GameState& state,
                     const Core& core) {
  out = Put(out, "{\"i\":");
  out = PutUnsigned(out, iteration);
  out = Put(out, ",\"t\":");
  out = PutUnsigned(out, clock);

  for (const Scalar& s : kScalars) {
    out = PutKey(out, s.key);
    out = PutInt(out, state.*s.field);
  }

  out = PutArray(out, kPlayerShots, state.PlayerShots, PutShot);
  out = PutArray(out, kShotsA, state.ShotsA, PutShot);
  out = PutArray(out, kShotsB, state.ShotsB, PutShot);
  out = PutArray(out, kInvadersA, state.InvadersA, PutInvader);
  out = PutArray(out, kInvadersB, state.InvadersB, PutInvader);
  out = PutArray(out, kShields, state.Shields, PutShield);

  const Gauge& gauge = core.gauge();
  out = Put(out, ",\"sen\":[");
  out = PutBool(out, gauge.sen.visible);
  *out++ = ',';
  out = PutNumber(out, gauge.sen.x2);
  out = Put(out, "],\"moto\":");
  out = PutBool(out, gauge.moto.visible);

  out = Put(out, ",\"draws\":[");
  bool first = true;
  for (const DrawCall& d : core.playfield().draws()) {
    if (!first) *out++ = ',';
    first = false;
    out = d.source == Picture::PicTitle ? Put(out, "[\"title\",") : Put(out, "[\"atlas\",");
    for (const int v : {d.dx, d.dy, d.w, d.h, d.sx}) {
      out = PutInt(out, v);
      *out++ = ',';
    }
    out = PutInt(out, d.sy);
    *out++ = ']';
  }
  out = Put(out, "],\"texts\":[");
  first = true;
  for (const TextCall& t : core.playfield().texts()) {
    if (!first) *out++ = ',';
    first = false;
    *out++ = '[';
    out = PutNumber(out, t.x);
    *out++ = ',';
    out = PutNumber(out, t.y);
    *out++ = ',';
    out = PutJsonString(out, t.text);
    *out++ = ']';
  }
  out = Put(out, "],\"rnd\":");
  out = PutUnsigned(out, core.rnd_count());
  return Put(out, "}\n");
}

bool TraceFile::Open(const std::string& path, std::string& error) {
  return file_.Open(path, error);
}

bool TraceFile::Write(uint64_t iteration, uint32_t clock, const GameState& state, const Core& core,
                      std::string& error) {
  char* const room = file_.Room(TraceLineBound(core), error);
  return room != nullptr && file_.Put(WriteTraceLine(room, iteration, clock, state, core), error);
}

bool TraceFile::Close(std::string& error) {
  return file_.Close(error);
}

}  // namespace vorlimba::sim
