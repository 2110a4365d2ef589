// The simulator's files of JSON lines (the trace, the cues), written out in big pieces.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vorlimba::sim {

// Counts the writes to the simulator's outputs that took bytes. After SIGINT or SIGTERM the
// program watches it to tell an output that is still being written from one that takes nothing
// any more (a FIFO or a device no one reads).
extern std::atomic<unsigned> output_progress;
static_assert(std::atomic<unsigned>::is_always_lock_free, "read in a signal handler");

// Collects whole lines in a buffer of its own and writes it out once `drain_size` bytes are
// waiting. The file only ever ends with a whole line: when a write fails (a full disk, a
// file-size limit) what it wrote of a line is cut off again, where the file can be cut (a
// regular file, standard output redirected to one included).
class LinesFile {
 public:
  // `what` names the file in error lines: "the trace".
  LinesFile(std::string what, size_t drain_size) : what_(std::move(what)), drain_(drain_size) {}
  LinesFile(const LinesFile&) = delete;
  LinesFile& operator=(const LinesFile&) = delete;
  ~LinesFile();

  // Opens `path` for writing ("-": standard output). False with `error` set on failure.
  bool Open(const std::string& path, std::string& error);
  // Room for `bound` bytes of lines after those waiting, to be written straight into; null
  // with `error` set when what was waiting could not be written out to make it.
  char* Room(size_t bound, std::string& error);
  // The lines written into the room end at `end`; false with `error` set when the file
  // cannot take them.
  bool Put(const char* end, std::string& error);
  // Adds whole lines, as Room and Put do.
  bool Append(std::string_view lines, std::string& error);
  // Writes what is left and closes the file. After a failed write, only closes it.
  bool Close(std::string& error);

 private:
  bool Drain(std::string& error);
  bool Fail(std::string& error, int reason);
  void CutToWholeLines(size_t written);

  std::string what_;
  size_t drain_;
  std::string path_;
  int fd_ = -1;
  bool is_stdout_ = false;
  bool failed_ = false;
  bool appending_ = false;    // standard output opened for appending: its end is the file's
  long long whole_end_ = -1;  // the file's size up to its last whole line; -1: cannot be cut
  std::vector<char> buffer_;  // lines are written straight into it, up to used_
  size_t used_ = 0;
};

}  // namespace vorlimba::sim
