#include "platform/win32/audio.h"

#include <span>

namespace vorlimba::win32 {

namespace {

std::string DeviceError(MMRESULT result) {
  wchar_t text[MAXERRORLENGTH] = {};
  if (waveOutGetErrorTextW(result, text, MAXERRORLENGTH) != MMSYSERR_NOERROR) {
    return "waveOut error " + std::to_string(result);
  }
  std::string out;
  for (const wchar_t* c = text; *c != L'\0'; ++c) {
    out += (*c >= 0x20 && *c < 0x7F) ? static_cast<char>(*c) : '?';
  }
  return out;
}

}  // namespace

std::unique_ptr<Win32Audio> Win32Audio::Open(std::string& error) {
  std::unique_ptr<Win32Audio> audio(new Win32Audio());
  audio->played_ = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  if (audio->played_ == nullptr) {
    error = "cannot make an event for the sound device";
    return nullptr;
  }
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 1;
  format.nSamplesPerSec = sound::kSampleRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = sound::kSampleRate * 2;
  // The device converts to whatever it plays, so the mixer always makes 48 kHz mono.
  const MMRESULT opened =
      waveOutOpen(&audio->device_, WAVE_MAPPER, &format,
                  reinterpret_cast<DWORD_PTR>(audio->played_), 0, CALLBACK_EVENT);
  if (opened != MMSYSERR_NOERROR) {
    audio->device_ = nullptr;
    error = DeviceError(opened);
    return nullptr;
  }
  for (size_t i = 0; i < kBuffers; ++i) {
    audio->samples_[i].assign(kBufferSamples, 0);
    WAVEHDR& header = audio->headers_[i];
    header.lpData = reinterpret_cast<LPSTR>(audio->samples_[i].data());
    header.dwBufferLength = kBufferSamples * sizeof(int16_t);
    if (const MMRESULT prepared = waveOutPrepareHeader(audio->device_, &header, sizeof header);
        prepared != MMSYSERR_NOERROR) {
      error = DeviceError(prepared);
      return nullptr;
    }
  }
  for (size_t i = 0; i < kBuffers; ++i)
    audio->Send(audio->headers_[i], audio->samples_[i]);
  audio->thread_ = std::thread([raw = audio.get()] { raw->Refill(); });
  return audio;
}

Win32Audio::~Win32Audio() {
  stopping_ = true;
  if (played_ != nullptr) SetEvent(played_);
  if (thread_.joinable()) thread_.join();
  if (device_ != nullptr) {
    waveOutReset(device_);
    for (WAVEHDR& header : headers_) {
      if ((header.dwFlags & WHDR_PREPARED) != 0) {
        waveOutUnprepareHeader(device_, &header, sizeof header);
      }
    }
    waveOutClose(device_);
  }
  if (played_ != nullptr) CloseHandle(played_);
}

void Win32Audio::Send(WAVEHDR& header, std::vector<int16_t>& samples) {
  {
    const std::lock_guard<std::mutex> hold(mixing_);
    mixer_.Render(std::span(samples.data(), samples.size()));
  }
  header.dwFlags &= ~static_cast<DWORD>(WHDR_DONE);
  waveOutWrite(device_, &header, sizeof header);
}

void Win32Audio::Refill() {
  while (!stopping_) {
    WaitForSingleObject(played_, INFINITE);
    if (stopping_) break;
    for (size_t i = 0; i < kBuffers; ++i) {
      if ((headers_[i].dwFlags & WHDR_DONE) != 0) Send(headers_[i], samples_[i]);
    }
  }
}

void Win32Audio::Play(CueSet cues) {
  const std::lock_guard<std::mutex> hold(mixing_);
  mixer_.Play(cues);
}

void Win32Audio::SetVolume(int percent) {
  const std::lock_guard<std::mutex> hold(mixing_);
  mixer_.SetVolume(percent);
}

void Win32Audio::SetMuted(bool muted) {
  muted_ = muted;
  const std::lock_guard<std::mutex> hold(mixing_);
  mixer_.SetMuted(muted);
}

void Win32Audio::Hold() {
  const std::lock_guard<std::mutex> hold(mixing_);
  mixer_.StopAll();
}

}  // namespace vorlimba::win32
