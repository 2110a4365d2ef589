// The run's link (--link): the recording of what each pump delivered, as the window's --record
// writes it, printed as a link to the page when the run is over.
#pragma once

#include <string>
#include <string_view>

#include "platform/recorder.h"
#include "platform/script/script.h"

namespace vorlimba::sim {

class RunRecording final : public RecordingSink {
 public:
  RunRecording() : recorder_(*this) {}
  RunRecording(const RunRecording&) = delete;
  RunRecording& operator=(const RunRecording&) = delete;

  // What the platform core writes the run's pumps into.
  Recorder& recorder() { return recorder_; }

  bool Write(std::string_view text, std::string&) override {
    text_.append(text);
    return true;
  }

  // The run's recording so far, parsed.
  ScriptResult Recording() const;

  // Prints the run's link at `page` (the page's address) on standard output, one line. False
  // with `error` set when it cannot.
  bool PrintLink(const std::string& page, std::string& error) const;

 private:
  std::string text_ = "0 recording\n";
  Recorder recorder_;
};

}  // namespace vorlimba::sim
