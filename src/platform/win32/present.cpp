#include <windows.h>
// After windows.h, which they need.
#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>

#include "platform/core.h"
#include "platform/win32/console.h"
#include "platform/win32/wide.h"
#include "platform/win32/win32_backend.h"

namespace vorlimba::win32 {

namespace {

// A message of ours that nobody sends.
constexpr UINT kNeverSent = WM_APP + 0x2A1;

// The user's Pictures folder, where Windows keeps pictures (and screenshots); empty when there
// is none.
std::string PicturesFolder() {
  wchar_t* known = nullptr;
  std::string folder;
  if (SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &known) == S_OK) {
    folder = Narrow(known);
  }
  CoTaskMemFree(known);
  return folder;
}

}  // namespace

int Win32Backend::Factor() const {
  RECT client{};
  GetClientRect(window_, &client);
  return PlayfieldViewport(client.right, client.bottom).factor;
}

bool Win32Backend::FitPixels(int width, int height) {
  if (pixels_ != nullptr && width == pixels_w_ && height == pixels_h_) return false;
  if (old_bitmap_ != nullptr) SelectObject(memory_dc_, old_bitmap_);
  old_bitmap_ = nullptr;
  if (pixels_bitmap_ != nullptr) DeleteObject(pixels_bitmap_);
  pixels_bitmap_ = nullptr;
  pixels_ = nullptr;
  // 32-bit pixels, 0x00RRGGBB as the frame's, rows from the top (a negative height).
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  pixels_bitmap_ = CreateDIBSection(memory_dc_, &info, DIB_RGB_COLORS, &pixels_, nullptr, 0);
  if (pixels_bitmap_ == nullptr) {
    troubles_.Report(Trouble::Draw, "cannot make the window's pixels");
    pixels_ = nullptr;
    pixels_w_ = pixels_h_ = 0;
    return true;
  }
  old_bitmap_ = SelectObject(memory_dc_, pixels_bitmap_);
  pixels_w_ = width;
  pixels_h_ = height;
  return true;
}

std::optional<WindowPixels> Win32Backend::Pixels(bool& fresh) {
  // A minimised window has no client area: it is drawn whole when it comes back.
  if (IsIconic(window_)) return std::nullopt;
  RECT client{};
  GetClientRect(window_, &client);
  const int width = std::max<int>(1, client.right);
  const int height = std::max<int>(1, client.bottom);
  fresh = FitPixels(width, height);
  if (pixels_ == nullptr) return std::nullopt;  // no memory for the pixels: tried again later
  return WindowPixels{pixels_, width, height, static_cast<size_t>(width) * sizeof(Rgb)};
}

bool Win32Backend::Send(const WindowPixels& pixels, const Viewport& at, RowSpan rows, bool whole,
                        Sent) {
  if (rows.empty()) return true;
  GdiFlush();  // the pixels written before GDI reads them
  bool sent = false;
  if (HDC dc = GetDC(window_)) {
    sent = whole ? BitBlt(dc, 0, 0, pixels.width, pixels.height, memory_dc_, 0, 0, SRCCOPY) != 0
                 : BitBlt(dc, at.x, at.y + rows.first * at.factor, at.size(),
                          (rows.last - rows.first) * at.factor, memory_dc_, at.x,
                          at.y + rows.first * at.factor, SRCCOPY) != 0;
    ReleaseDC(window_, dc);
  }
  if (!sent) {
    troubles_.Report(Trouble::WindowUpdate, "cannot show the frame in the window");
    return false;
  }
  ShowNow();
  return true;
}

void Win32Backend::ShowNow() {
  GdiFlush();
  // Wine puts a window's drawing on the screen only when its thread next finds no message
  // waiting, which for a frame shown early would be after the pacing sleep. Looking for a
  // message that is never sent takes no message from the queue, and any message sent to the
  // window meanwhile (a focus change) only queues its input for the next delivery.
  MSG message;
  PeekMessageW(&message, nullptr, kNeverSent, kNeverSent, PM_NOREMOVE);
}

namespace {

void Tell(bool warning, const std::string& line) {
  TellPlayer(warning ? Stream::Warning : Stream::Note, line + "\n");
}

}  // namespace

std::string Win32Backend::TakeScreenshot(const Core&) {
  return presenter_.Screenshot({PicturesFolder(), "no pictures folder", '\\'}, Factor(), Tell);
}

void Win32Backend::SaveClip(const Core& core) {
  presenter_.SaveClip(core, {PicturesFolder(), "no pictures folder", '\\'}, Factor(), Tell);
}

std::string Win32Backend::ClipNote() {
  return presenter_.ClipNote(Tell);
}

}  // namespace vorlimba::win32
