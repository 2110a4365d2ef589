#include "platform/win32/wave_errors.h"

namespace vorlimba::win32 {

namespace {

// The MMRESULT values of mmsystem.h that a player can meet when the sound device opens.
constexpr unsigned kError = 1;        // MMSYSERR_ERROR
constexpr unsigned kBadDeviceId = 2;  // MMSYSERR_BADDEVICEID
constexpr unsigned kNotEnabled = 3;   // MMSYSERR_NOTENABLED
constexpr unsigned kAllocated = 4;    // MMSYSERR_ALLOCATED
constexpr unsigned kNoDriver = 6;     // MMSYSERR_NODRIVER
constexpr unsigned kNoMemory = 7;     // MMSYSERR_NOMEM
constexpr unsigned kBadFormat = 32;   // WAVERR_BADFORMAT

}  // namespace

std::string WaveOutTrouble(unsigned code, std::string_view system_text) {
  switch (code) {
    case kBadDeviceId:
      // What the default device gives when the system has no output device at all.
      return "no sound output device was found";
    case kNoDriver:
      return "no sound driver is installed";
    case kNotEnabled:
      return "the sound driver is turned off";
    case kAllocated:
      return "the sound device is in use by another program";
    case kNoMemory:
      return "not enough memory to play sound";
    case kBadFormat:
      return "the sound device cannot play 48 kHz 16-bit sound";
    case kError:
    default:
      break;
  }
  // Windows' text, as one line without its closing stop, then the code to look up.
  std::string text;
  for (const char c : system_text) {
    text += (c == '\r' || c == '\n') ? ' ' : c;
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '.' || text.back() == '!')) {
    text.pop_back();
  }
  const std::string number = "waveOut error " + std::to_string(code);
  return text.empty() ? number : text + " (" + number + ")";
}

}  // namespace vorlimba::win32
