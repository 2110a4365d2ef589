// Writes GIF files made by the pictures library's encoder, and beside each the pictures it was
// given, for clips.py to decode with PIL and compare: pictures that stress the encoder more
// than the game's own do (noise that fills the code table again and again, more colours than
// one table holds, a picture shown longer than one GIF frame can be), and the times of a clip.
//
//   gif_samples DIR    writes DIR/NAME.gif and DIR/NAME.json for each sample
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "pictures/gif.h"

namespace {

using vorlimba::GifEncoder;
using vorlimba::Image;
using vorlimba::Rgb;

// A small fixed generator, so the samples are the same on every run.
struct Lcg {
  uint32_t state;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

struct Sample {
  std::string name;
  int scale;
  std::vector<std::pair<Image, uint64_t>> pictures;  // each with its hundredths of a second
};

Image Noise(int w, int h, int colours, Lcg& random) {
  Image image(w, h);
  for (Rgb& c : image.pixels)
    c = (random.Next() % static_cast<uint32_t>(colours)) * 0x010307u;
  return image;
}

// Writes `bytes` as the sample's GIF, and its pictures as the GIF should show them.
void WriteFiles(const std::string& dir, const Sample& sample, const std::vector<uint8_t>& bytes) {
  std::string json = "{\"scale\": " + std::to_string(sample.scale) + ", \"pictures\": [";
  for (size_t i = 0; i < sample.pictures.size(); ++i) {
    const auto& [image, centiseconds] = sample.pictures[i];
    json += (i ? ", " : "") + std::string("{\"cs\": ") + std::to_string(centiseconds) +
            ", \"width\": " + std::to_string(image.width) + ", \"pixels\": [";
    for (size_t p = 0; p < image.pixels.size(); ++p)
      json.append(p ? "," : "").append(std::to_string(image.pixels[p]));
    json += "]}";
  }
  json += "]}\n";
  std::ofstream(dir + "/" + sample.name + ".gif", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  std::ofstream(dir + "/" + sample.name + ".json") << json;
}

bool Write(const std::string& dir, const Sample& sample) {
  GifEncoder gif(sample.pictures[0].first.width, sample.pictures[0].first.height, sample.scale);
  for (size_t i = 0; i < sample.pictures.size(); ++i) {
    std::string error;
    if (!gif.Add(sample.pictures[i].first, sample.pictures[i].second, error)) {
      std::fprintf(stderr, "%s: picture %zu: %s\n", sample.name.c_str(), i, error.c_str());
      return false;
    }
  }
  WriteFiles(dir, sample, gif.Finish());
  return true;
}

Image Plain(Rgb colour) {
  Image image(8, 8);
  image.pixels.assign(image.pixels.size(), colour);
  return image;
}

// A clip's times: pictures shown 16 ms apart (rounded on a running count to 2, 1 and 2
// hundredths: the one of 1 is left out, the next shown from its time), a picture shown again
// that only lengthens itself, and a flicker too short to show between two equal pictures,
// which then make one.
bool WriteTiming(const std::string& dir) {
  const Image a = Plain(0xFF0000u), b = Plain(0x00FF00u), c = Plain(0x0000FFu),
              d = Plain(0xFFFF00u), e = Plain(0x00FFFFu), f = Plain(0xFF00FFu),
              g = Plain(0xFFFFFFu);
  const std::vector<std::pair<const Image*, uint64_t>> shown = {{&a, 1000}, {&b, 1016}, {&c, 1032},
                                                                {&d, 1048}, {&e, 1100}, {&e, 1150},
                                                                {&f, 1200}, {&g, 1255}, {&f, 1262}};
  vorlimba::GifClip clip(8, 8, 1);
  std::string error;
  for (const auto& [picture, at] : shown) {
    if (!clip.Show(*picture, at, error)) return false;
  }
  if (!clip.End(1300, error)) return false;
  const Sample expected{"timing", 1, {{a, 2}, {c, 3}, {d, 5}, {e, 10}, {f, 10}}};
  WriteFiles(dir, expected, clip.Finish());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: gif_samples DIR\n");
    return 2;
  }
  Lcg random{27};
  std::vector<Sample> samples;

  // Noise of 200 colours: the code table fills up many times over in each picture.
  Sample noise{"noise", 1, {}};
  for (int i = 0; i < 4; ++i)
    noise.pictures.emplace_back(Noise(150, 120, 200, random), 3);
  samples.push_back(noise);

  // Each picture brings 150 colours of its own: the shared table runs out, and later
  // pictures carry their own tables.
  Sample colours{"colours", 2, {}};
  for (uint32_t i = 0; i < 4; ++i) {
    Image image(15, 10);
    for (uint32_t p = 0; p < 150; ++p)
      image.pixels[p] = 0x100000u * (i + 1) + p * 3;
    colours.pictures.emplace_back(image, 5);
  }
  samples.push_back(colours);

  // Few colours and small changes, at the largest factor: a sprite moving over black, a pixel
  // changing at the far corner, the same picture again, and one shown longer than a GIF's
  // frame can be.
  Sample sprite{"sprite", 3, {}};
  Image field(40, 30);
  for (int i = 0; i < 6; ++i) {
    Image frame = field;
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 6; ++x)
        frame.At(3 * i + x, 10 + y) = (x + y) % 2 ? 0xFF8080u : 0x00C000u;
    sprite.pictures.emplace_back(frame, 2 + static_cast<uint64_t>(i));
  }
  Image corner = sprite.pictures.back().first;
  corner.At(39, 29) = 0xFFFFFFu;
  sprite.pictures.emplace_back(corner, 7);
  sprite.pictures.emplace_back(corner, 4);
  sprite.pictures.emplace_back(field, 70000);
  samples.push_back(sprite);

  // The smallest picture there is.
  Sample dot{"dot", 1, {}};
  Image one(1, 1);
  dot.pictures.emplace_back(one, 1);
  one.pixels[0] = 0x123456u;
  dot.pictures.emplace_back(one, 9);
  samples.push_back(dot);

  for (const Sample& sample : samples) {
    if (!Write(argv[1], sample)) return 1;
  }
  return WriteTiming(argv[1]) ? 0 : 1;
}
