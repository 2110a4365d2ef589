/*
 * Passes a backend's frames through and writes lines about them to a text file. Each frame goes
 * through one helper, which writes a line, lets the inner backend draw, then writes a second line
 * with the inner backend's clock. The object owns the open file and closes it when destroyed, but
 * only refers to the inner backend, which must therefore outlive it.
 */
#include "app/frame_log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/core.h"

namespace vorlimba {

std::unique_ptr<FrameLog> FrameLog::Create(Backend& inner, const std::string& path,
                                           std::string& error) {
  // Mode "w" empties a log left from an earlier run, and "e" keeps programs started later from
  // inheriting the open file.
  std::FILE* file = std::fopen(path.c_str(), "we");
  if (file == nullptr) {
    error = "cannot create the frame log " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<FrameLog>(new FrameLog(inner, file));
}

FrameLog::~FrameLog() {
  std::fclose(file_);
}

void FrameLog::Line(const std::string& text) {
  // Each line reaches the file before the frame goes on (or after it has gone), so a reader
  // always knows what the screen may show.
  std::fputs(text.c_str(), file_);
  std::fputc('\n', file_);
  std::fflush(file_);
}

template <typename ShowFrame>
void FrameLog::Logged(const std::string& name, ShowFrame show) {
  Line("show " + name);
  show();
  // The clock is read after `show` returns, so the time includes the drawing.
  Line("shown " + name + " " + std::to_string(inner_.Clock()));
}

void FrameLog::Show(const Core& core) {
  Logged("load", [&] { inner_.Show(core); });
}

void FrameLog::ShowOverlay(const Core& core) {
  inner_.ShowOverlay(core);
  const Overlay& overlay = core.overlay();
  std::string what = overlay.card == Card::Paused ? "paused"
                     : overlay.card == Card::Help ? "help"
                                                  : "none";
  if (!overlay.note.empty()) what += "+note";
  Line("overlay " + what + " " + std::to_string(inner_.Clock()));
}

void FrameLog::Present(const Core& core) {
  Logged(std::to_string(core.iteration()), [&] { inner_.Present(core); });
}

void FrameLog::PresentEarly(const Core& core) {
  Logged(std::to_string(core.iteration()), [&] { inner_.PresentEarly(core); });
}

}  // namespace vorlimba
