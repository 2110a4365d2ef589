// vorlimba-sim: runs the game on the virtual platform and records what it shows.
//
// The same command line always gives the same run, byte for byte: keys come from a script at
// fixed loop iterations and the clock moves only when the game sleeps or the pump paces it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cues/cues.h"
#include "game/state.h"
#include "pictures/png.h"
#include "platform/os/files.h"
#include "platform/os/text.h"
#include "platform/script/link.h"
#include "platform/script/script.h"
#include "platform/virtual/virtual_backend.h"
#include "sim/clip.h"
#include "sim/lines_file.h"
#include "sim/link_output.h"
#include "sim/opened_output.h"
#include "sim/options.h"
#include "sim/run.h"
#include "sim/sound_track.h"
#include "sim/trace.h"

#ifndef VORLIMBA_VERSION
#error "the build defines VORLIMBA_VERSION"
#endif

namespace {

using namespace vorlimba;
using namespace vorlimba::sim;

// A trace or a picture could not be written: the run stops and the program exits with 1.
struct OutputFailed {
  std::string message;
};

// SIGINT or SIGTERM came: the run stops after the frame it is at, its output whole.
struct Stopped {};

volatile std::sig_atomic_t stop_signal = 0;
volatile std::sig_atomic_t writing = 0;  // outputs may have been made

#ifndef _WIN32
// After a stop, the outputs are given this long at a time to take what is left.
constexpr unsigned kStallSeconds = 2;
unsigned progress_at_last_look = 0;

// An output that took nothing since the last look (a FIFO whose reader reads nothing, a
// device that blocks) would keep the program waiting for ever: it is given up on.
void OnStallCheck(int) {
  const unsigned progress = output_progress.load(std::memory_order_relaxed);
  if (progress == progress_at_last_look) _exit(128 + stop_signal);
  progress_at_last_look = progress;
  alarm(kStallSeconds);
}
#endif

void OnStopSignal(int signal_number) {
  // Before any output is made there is nothing to finish: the program ends at once, even
  // in the middle of reading its script from a terminal or a pipe.
  if (writing == 0) _exit(128 + signal_number);
  if (stop_signal != 0) return;
  stop_signal = signal_number;
#ifndef _WIN32
  progress_at_last_look = output_progress.load(std::memory_order_relaxed);
  alarm(kStallSeconds);
#endif
}

// Once outputs exist, a signal only raises the flag that the run checks between two frames;
// a write that it interrupts goes on, so that the trace line being written is finished. An
// output that then takes nothing more for a while is left as it is, and the program ends.
void CatchStopSignals() {
#ifdef _WIN32
  // Windows has no sigaction: Ctrl+C and Ctrl+Break reach the handler through signal().
  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  std::signal(SIGBREAK, OnStopSignal);
#else
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaddset(&action.sa_mask, SIGINT);
  sigaddset(&action.sa_mask, SIGTERM);
  sigaddset(&action.sa_mask, SIGALRM);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  action.sa_handler = OnStallCheck;
  sigaction(SIGALRM, &action, nullptr);
#endif
}

int StoppedStatus() {
  return 128 + stop_signal;
}

int Complain(int status, const std::string& message) {
  // The message may name a path as it was given; nothing unprintable reaches the terminal.
  const std::string line = "vorlimba-sim: " + Printable(message) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return status;
}

// The file an output path names, where it exists: its device and number.
std::optional<std::pair<dev_t, ino_t>> FileIdentity(const std::string& path) {
  struct stat info {};
  const int found = path == "-" ? ::fstat(STDOUT_FILENO, &info) : ::stat(path.c_str(), &info);
  // Windows gives no file numbers: there only the paths themselves are compared.
  if (found != 0 || info.st_ino == 0) return std::nullopt;
  return std::pair(info.st_dev, info.st_ino);
}

// Two outputs writing into one file would corrupt each other: the paths are compared as
// written and cleaned up, and by the file they name (a link, another spelling).
std::string SharedOutputFile(const Options& options) {
  const std::pair<const char*, const std::optional<std::string>*> outputs[] = {
      {"--trace", &options.trace},
      {"--png", &options.png_dir},
      {"--cues", &options.cues},
      {"--wav", &options.wav},
      {"--gif", &options.gif}};
  auto same = [](const std::string& a, const std::string& b) {
    if (a == "-" && b == "-") return true;
    if (a != "-" && b != "-") {
      std::error_code ec_a;
      std::error_code ec_b;
      const auto clean_a = std::filesystem::weakly_canonical(a, ec_a);
      const auto clean_b = std::filesystem::weakly_canonical(b, ec_b);
      if (!ec_a && !ec_b && clean_a == clean_b) return true;
    }
    const auto first = FileIdentity(a);
    return first && first == FileIdentity(b);
  };
  for (size_t i = 0; i < std::size(outputs); ++i) {
    for (size_t j = i + 1; j < std::size(outputs); ++j) {
      const auto& a = *outputs[i].second;
      const auto& b = *outputs[j].second;
      if (a && b && same(*a, *b)) {
        return std::string(outputs[i].first) + " and " + outputs[j].first +
               " cannot write to the same file " + Quote(*b);
      }
    }
  }
  return {};
}

// Makes sure pictures can be put into `dir`, creating it if need be.
bool PreparePictureDir(const std::string& dir, std::string& error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!ec && !std::filesystem::is_directory(dir, ec))
    ec = std::make_error_code(std::errc::not_a_directory);
  if (ec) {
    error = "cannot write pictures into " + Quote(dir) + ": " + ec.message();
    return false;
  }
  return true;
}

int Run(const Options& options) {
  // Everything that can make the run a bad one (exit 2) is checked before any file is made.
  std::vector<ScriptEvent> events;
  if (options.script) {
    ScriptResult script = LoadScriptOrLink(*options.script);
    if (!script.error.empty()) return Complain(2, script.error);
    events = std::move(script.events);
  }
  if (const std::string shared = SharedOutputFile(options); !shared.empty()) {
    return Complain(2, shared);
  }
  writing = 1;
  std::atomic_signal_fence(std::memory_order_seq_cst);  // before any file is made

  std::string error;
  TraceFile trace;
  if (options.trace && !trace.Open(*options.trace, error)) return Complain(1, error);
  if (options.png_dir && !PreparePictureDir(*options.png_dir, error)) return Complain(1, error);

  CuesFile cues_file;
  if (options.cues && !cues_file.Open(*options.cues, error)) return Complain(1, error);
  // The sound track's file is made now, so that a bad path is told before the run, and
  // written whole when the run is over; a run that fails takes it away again.
  SoundTrack track(options.clock_start);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> wav(nullptr, std::fclose);
  OpenedOutput wav_file;
  if (options.wav) {
    wav.reset(std::fopen(options.wav->c_str(), "wb"));
    if (!wav) {
      return Complain(
          1, "cannot write the sound track " + Quote(*options.wav) + ": " + std::strerror(errno));
    }
    wav_file.Note(*options.wav, fileno(wav.get()));
  }
  ClipFile clip(options.gif_from, options.gif_scale, options.clock_start);
  if (options.gif && !clip.Open(*options.gif, error)) {
    if (wav) {
      wav.reset();
      wav_file.RemoveIfOurs();
    }
    return Complain(1, error);
  }
  auto fail = [&](const std::string& message) {
    if (wav) {
      wav.reset();
      wav_file.RemoveIfOurs();
    }
    return Complain(1, message);
  };

  cues::CueObserver heard([&](uint64_t iteration, uint32_t now, CueSet cues) {
    if (cues.empty()) return;
    std::string failure;
    if (options.cues && !cues_file.Write(iteration, cues, failure)) throw OutputFailed{failure};
    if (wav) track.Cues(now, cues);
  });

  PngWriter pictures;
  VirtualBackend backend(options.clock_start, std::move(events), options.iterations);
  backend.set_observer([&](uint64_t iteration, const Core& core) {
    std::string failure;
    if (wav) {
      track.Presented(backend.Clock());
      if (track.TooLong()) {
        throw OutputFailed{"the sound track " + Quote(*options.wav) +
                           " would pass the 4 GiB a WAV file can hold (about 12 hours)"};
      }
    }
    if (options.trace && !trace.Write(iteration, backend.Clock(), gs, core, failure)) {
      throw OutputFailed{failure};
    }
    if (options.gif && !clip.Presented(iteration, backend.Clock(), core.ComposedFrame(), failure)) {
      throw OutputFailed{failure};
    }
    if (options.WantsPicture(iteration)) {
      char name[40];
      std::snprintf(name, sizeof name, "frame-%06llu.png",
                    static_cast<unsigned long long>(iteration));
      const std::string path = (std::filesystem::path(*options.png_dir) / name).string();
      if (!pictures.Write(path, core.ComposedFrame(), failure)) {
        throw OutputFailed{"cannot write the picture " + Quote(path) + ": " + failure};
      }
    }
    // Checked only here, between two frames, so the trace ends with a whole line.
    if (stop_signal != 0) throw Stopped{};
  });

  RunRecording recording;  // for --link
  std::string failure;
  try {
    RunVirtual(backend, options.cues || options.wav ? &heard : nullptr,
               options.link ? &recording.recorder() : nullptr);
  } catch (const OutputFailed& failed) {
    failure = failed.message;
  } catch (const Stopped&) {
  }
  // The trace and the cues keep every frame that was run, also when another output failed.
  if (!trace.Close(error) && failure.empty()) failure = error;
  if (!cues_file.Close(error) && failure.empty()) failure = error;
  if (!failure.empty()) return fail(failure);
  if (wav) {
    bool written = track.Write(wav.get(), error) && std::fflush(wav.get()) == 0;
    if (std::fclose(wav.release()) != 0) written = false;
    if (!written) {
      if (error.empty()) error = std::strerror(errno);
      wav_file.RemoveIfOurs();
      return Complain(1, "cannot write the sound track " + Quote(*options.wav) + ": " + error);
    }
  }
  if (options.gif && !clip.Close(stop_signal != 0, error)) return Complain(1, error);
  if (options.link && !recording.PrintLink(*options.link, error)) return Complain(1, error);
  return stop_signal != 0 ? StoppedStatus() : 0;
}

}  // namespace

int main(int argc, char** argv) {
  HoldClosedStandardDescriptors();
  // A reader that leaves the pipe, or a file that reaches the size limit (ulimit -f), makes the
  // next write fail (exit 1, with the reason) instead of killing the program.
#ifdef _WIN32
  // Traces on standard output keep their LF line ends.
  _setmode(_fileno(stdout), _O_BINARY);
#else
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
#endif
  CatchStopSignals();

  const ParseResult parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) return Complain(2, parsed.error);
  if (parsed.options.help || parsed.options.version) {
    const std::string text =
        parsed.options.help ? Usage() : std::string("vorlimba-sim " VORLIMBA_VERSION "\n");
    if (std::fputs(text.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
      return Complain(1, std::string("cannot write to standard output: ") + std::strerror(errno));
    }
    return 0;
  }
  return Run(parsed.options);
}
