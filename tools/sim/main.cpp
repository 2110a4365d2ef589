// vorlimba-sim: runs the game on the virtual platform and records what it shows.
//
// The same command line always gives the same run, byte for byte: keys come from a script at
// fixed loop iterations and the clock moves only when the game sleeps or the pump paces it.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/state.h"
#include "platform/virtual/virtual_backend.h"
#include "sim/options.h"
#include "sim/png.h"
#include "sim/run.h"
#include "sim/script.h"
#include "sim/trace.h"

namespace {

using namespace vorlimba;
using namespace vorlimba::sim;

// A trace or a picture could not be written: the run stops and the program exits with 1.
struct OutputFailed {
  std::string message;
};

int Complain(int status, const std::string& message) {
  std::fprintf(stderr, "vorlimba-sim: %s\n", message.c_str());
  return status;
}

// Makes sure pictures can be put into `dir`, creating it if need be.
bool PreparePictureDir(const std::string& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!ec && !std::filesystem::is_directory(dir, ec))
    ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) {
    error = "cannot write pictures into " + dir + ": " + ec.message();
    return false;
  }
  return true;
}

int Run(const Options& options) {
  std::vector<ScriptEvent> events;
  if (options.script) {
    ScriptResult script = LoadScript(*options.script);
    if (!script.error.empty()) return Complain(2, script.error);
    events = std::move(script.events);
  }

  std::string error;
  TraceFile trace;
  if (options.trace && !trace.Open(*options.trace, error)) return Complain(1, error);
  if (options.png_dir && !PreparePictureDir(*options.png_dir, error)) return Complain(1, error);

  PngWriter pictures;
  VirtualBackend backend(options.clock_start, std::move(events), options.iterations);
  if (options.trace || options.png_dir) {
    backend.set_observer([&](uint64_t iteration, const Core& core) {
      std::string failure;
      if (options.trace && !trace.Write(iteration, backend.Clock(), gs, core, failure)) {
        throw OutputFailed{failure};
      }
      if (options.WantsPicture(iteration)) {
        char name[40];
        std::snprintf(name, sizeof name, "frame-%06llu.png",
                      static_cast<unsigned long long>(iteration));
        const std::string path = (std::filesystem::path(*options.png_dir) / name).string();
        if (!pictures.Write(path, core.ComposedFrame(), failure)) throw OutputFailed{failure};
      }
    });
  }

  try {
    RunVirtual(backend);
  } catch (const OutputFailed& failed) {
    return Complain(1, failed.message);
  }
  if (!trace.Close(error)) return Complain(1, error);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const ParseResult parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) return Complain(2, parsed.error);
  if (parsed.options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  return Run(parsed.options);
}
