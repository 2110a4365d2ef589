/*
 * Gathers a pump's events as text lines in memory and hands them to the sink in one write.
 * BeginPump sets the iteration that stamps each line, the event calls add lines, and EndPump
 * writes them. A session log, when present, gets each event at once, whatever the sink's state.
 */
#include "platform/recorder.h"

#include <cstdio>
#include <string>

namespace vorlimba {

void Recorder::BeginPump(uint64_t iteration) {
  iteration_ = iteration;
  pending_.clear();
}

void Recorder::Line(std::string_view what) {
  if (sink_ == nullptr || !recording_) return;
  pending_ += std::to_string(iteration_);
  pending_ += ' ';
  pending_ += what;
  pending_ += '\n';
}

void Recorder::KeyChanged(Key key, bool down) {
  if (log_ != nullptr) log_->AddKey(iteration_, key, down);
  if (sink_ == nullptr) return;
  std::string what(KeyName(key));
  what += down ? " down" : " up";
  Line(what);
}

void Recorder::Ticked() {
  if (log_ != nullptr) log_->AddTick(iteration_);
  Line("tick");
}

void Recorder::Closed() {
  if (log_ != nullptr) log_->AddClose(iteration_);
  Line("close");
}

void Recorder::EndPump() {
  if (sink_ == nullptr || !recording_ || pending_.empty()) return;
  std::string error;
  if (!sink_->Write(pending_, error)) {
    // From here on Line and EndPump both return early, so the warning is printed only once.
    recording_ = false;
    std::fprintf(stderr, "vorlimba: warning: %s; the recording stops here, the game goes on\n",
                 error.c_str());
  }
  pending_.clear();
}

}  // namespace vorlimba
