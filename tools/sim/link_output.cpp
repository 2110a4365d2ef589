/*
 * Parses the text recorded during a run back into events and prints them as a link, so a recording
 * that does not parse gives an error and no link.
 */
#include "sim/link_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/script/link.h"

namespace vorlimba::sim {

ScriptResult RunRecording::Recording() const {
  return ParseScript(text_, "the run");
}

bool RunRecording::PrintLink(const std::string& page, std::string& error) const {
  const ScriptResult run = Recording();
  if (!run.error.empty()) {
    error = "cannot make the run's link: " + run.error;
    return false;
  }
  const std::string line = RunLink(page, run.events) + "\n";
  // Flushed here so that a failed write of buffered text is still reported.
  if (std::fwrite(line.data(), 1, line.size(), stdout) != line.size() || std::fflush(stdout) != 0) {
    error = std::string("cannot write to standard output: ") + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace vorlimba::sim
