// The fixed pseudo-random sequence behind Rnd01: the minimal PCG32 generator, never seeded,
// so every launch draws the same numbers.
#pragma once

#include <cstdint>

namespace vorlimba {

class Pcg32 {
 public:
  uint32_t Next() {
    const uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + (kIncrement | 1);
    const auto xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
    const auto rot = static_cast<uint32_t>(old >> 59);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
  }

  float Next01() { return ToUnit(Next()); }

  // The top 24 bits of `bits` as a float in [0, 1): exact, and never 1.
  static constexpr float ToUnit(uint32_t bits) { return static_cast<float>(bits >> 8) * 0x1p-24f; }

 private:
  static constexpr uint64_t kIncrement = 0xda3e39cb94b95bdbULL;
  uint64_t state_ = 0x853c49e6748fea9bULL;
};

}  // namespace vorlimba
