/*
 * Plays the mixer's sound through the Windows waveOut device, from a small ring of buffers that a
 * thread of its own keeps full. Opening makes an event, has the device signal it, queues every
 * buffer once and then starts the thread; each signal makes the thread render and queue again the
 * buffers the device has finished. Closing undoes this in an order that matters: thread, buffers,
 * device, event.
 */
#include "platform/win32/audio.h"

#include <span>

#include "platform/win32/console.h"
#include "platform/win32/wave_errors.h"

namespace vorlimba::win32 {

namespace {

// The codes wave_errors.cpp has words for, as it numbers them.
static_assert(MMSYSERR_ERROR == 1 && MMSYSERR_BADDEVICEID == 2 && MMSYSERR_NOTENABLED == 3 &&
              MMSYSERR_ALLOCATED == 4 && MMSYSERR_NODRIVER == 6 && MMSYSERR_NOMEM == 7 &&
              WAVERR_BADFORMAT == 32);

std::string DeviceError(MMRESULT result) {
  wchar_t text[MAXERRORLENGTH] = {};
  std::string system_text;
  if (waveOutGetErrorTextW(result, text, MAXERRORLENGTH) == MMSYSERR_NOERROR) {
    for (const wchar_t* c = text; *c != L'\0'; ++c) {
      // One '?' stands for each UTF-16 unit outside printable ASCII: an é (0xE9) becomes '?', and
      // so does a line break.
      system_text += (*c >= 0x20 && *c < 0x7F) ? static_cast<char>(*c) : '?';
    }
  }
  return WaveOutTrouble(result, system_text);
}

}  // namespace

std::unique_ptr<sound::Output> OpenWin32Audio(std::string& error) {
  std::unique_ptr<sound::Output> output =
      sound::Output::Open(std::make_unique<Win32Audio>(), error);
  if (output) {
    output->SetTeller(
        [](const std::string& line) { TellPlayer(Stream::Warning, "vorlimba: " + line + "\n"); });
  }
  return output;
}

bool Win32Audio::Open(sound::Mixer& mixer, std::string& error) {
  mixer_ = &mixer;
  // Auto-reset and unset at first: each wait in Refill uses up the signal that ended it.
  played_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (played_ == nullptr) {
    error = "cannot make an event for the sound device";
    return false;
  }
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = sound::kSampleRate;
  format.wBitsPerSample = 16;
  // One channel of 16 bits is 2 bytes a sample, so 48,000 samples take 96,000 bytes a second.
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = sound::kSampleRate * 2;
  // The device converts to whatever it plays, so the mixer always makes 48 kHz mono.
  const MMRESULT opened = waveOutOpen(&device_, WAVE_MAPPER, &format,
                                      reinterpret_cast<DWORD_PTR>(played_), 0, CALLBACK_EVENT);
  if (opened != MMSYSERR_NOERROR) {
    device_ = nullptr;
    error = DeviceError(opened);
    Close();
    return false;
  }
  for (size_t i = 0; i < kBuffers; ++i) {
    samples_[i].assign(sound::kBufferSamples, 0);
    WAVEHDR& header = headers_[i];
    header = WAVEHDR{};
    header.lpData = reinterpret_cast<LPSTR>(samples_[i].data());
    header.dwBufferLength = sound::kBufferSamples * sizeof(int16_t);
    if (const MMRESULT prepared = waveOutPrepareHeader(device_, &header, sizeof header);
        prepared != MMSYSERR_NOERROR) {
      error = DeviceError(prepared);
      Close();
      return false;
    }
  }
  for (size_t i = 0; i < kBuffers; ++i)
    Send(headers_[i], samples_[i]);
  // Set before the thread starts, or Refill could see a stop left by an earlier Close and end at
  // once.
  stopping_ = false;
  thread_ = std::thread([this] { Refill(); });
  return true;
}

Win32Audio::~Win32Audio() {
  Close();
}

// Also cleans up after an Open that failed halfway, so each step checks what exists. The thread is
// joined before the reset, which marks every queued buffer done and would otherwise have Refill
// queue them again.
void Win32Audio::Close() {
  stopping_ = true;
  if (played_ != nullptr) SetEvent(played_);
  if (thread_.joinable()) thread_.join();
  if (device_ != nullptr) {
    // Takes back the buffers still queued: the device refuses to unprepare a header it is still
    // playing.
    waveOutReset(device_);
    for (WAVEHDR& header : headers_) {
      if ((header.dwFlags & WHDR_PREPARED) != 0) {
        waveOutUnprepareHeader(device_, &header, sizeof header);
      }
    }
    waveOutClose(device_);
  }
  device_ = nullptr;
  if (played_ != nullptr) CloseHandle(played_);
  played_ = nullptr;
}

void Win32Audio::Send(WAVEHDR& header, std::vector<int16_t>& samples) {
  {
    const std::lock_guard<std::mutex> hold(mixing_);
    mixer_->Render(std::span(samples.data(), samples.size()));
  }
  header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
  const MMRESULT written = waveOutWrite(device_, &header, sizeof header);
  // A buffer the device refuses goes unheard, and the sound goes on with the next; the player
  // hears of it once.
  if (written != MMSYSERR_NOERROR && !write_failed_.exchange(true)) {
    TellPlayer(Stream::Warning, "vorlimba: cannot play the sound: " + DeviceError(written) + "\n");
  }
}

void Win32Audio::Refill() {
  while (!stopping_) {
    WaitForSingleObject(played_, INFINITE);
    if (stopping_) break;
    // Buffers that finish close together may leave a single signal, so every header is looked at.
    for (size_t i = 0; i < kBuffers; ++i) {
      if ((headers_[i].dwFlags & WHDR_DONE) != 0) Send(headers_[i], samples_[i]);
    }
  }
}

}  // namespace vorlimba::win32
