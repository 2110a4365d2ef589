// The file a recording of a game goes to, and the lines it opens with.
#pragma once

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

namespace vorlimba {

// Where a recording's lines go.
class RecordingSink {
 public:
  virtual ~RecordingSink() = default;
  // Writes `text` (whole lines) out at once. False when it could not, with the reason in
  // `error`; nothing more is written after a failure.
  virtual bool Write(std::string_view text, std::string& error) = 0;
};

// A recording file. Each write goes to the file at once (no buffer of ours holds it back); a
// write that fails part of the way is undone, so the file ends with a whole line.
class RecordingFile final : public RecordingSink {
 public:
  // Creates (or empties) the file at `path` ("-": standard output) and writes `opening` into
  // it. On failure returns null with one line of reason in `error`; a file this call created
  // is removed again.
  static std::unique_ptr<RecordingFile> Create(const std::string& path, std::string_view opening,
                                               std::string& error);
  ~RecordingFile() override;
  RecordingFile(const RecordingFile&) = delete;
  RecordingFile& operator=(const RecordingFile&) = delete;

  bool Write(std::string_view text, std::string& error) override;

 private:
  RecordingFile(int fd, std::string name);
  int fd_;
  std::string name_;    // for error lines
  uint64_t start_ = 0;  // where the recording starts in the file (standard output may hold more)
  uint64_t whole_ = 0;  // bytes written so far, all of them whole lines
};

// The lines a recording starts with: the header naming the program's `version` and the
// moment `when` (local time), then "0 recording".
std::string RecordingOpening(std::string_view version, std::time_t when);

}  // namespace vorlimba
