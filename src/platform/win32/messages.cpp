#include <windows.h>
// After windows.h, which they need.
#include <xinput.h>

#include <algorithm>

#include "platform/core.h"
#include "platform/win32/system.h"
#include "platform/win32/win32_backend.h"

#ifndef WM_DPICHANGED
#define WM_DPICHANGED 0x02E0
#endif

namespace vorlimba::win32 {

namespace {

// Empty controller slots are looked at this often (and whenever a device comes or goes):
// asking XInput about an empty slot is slow, so it is not done on every frame.
constexpr uint32_t kPadProbeMs = 2000;

using XInputGetStateFn = DWORD(WINAPI*)(DWORD, XINPUT_STATE*);

XInputGetStateFn XInputGetStateFunction() {
  static const XInputGetStateFn function = [] {
    for (const wchar_t* name : {L"xinput1_4.dll", L"xinput1_3.dll", L"xinput9_1_0.dll"}) {
      if (HMODULE module = LoadLibraryW(name)) {
        if (auto fn = Lookup<XInputGetStateFn>(module, "XInputGetState")) return fn;
      }
    }
    return XInputGetStateFn{nullptr};
  }();
  return function;
}

}  // namespace

Delivery Win32Backend::DeliverEvents(Keyboard& keys) {
  delivered_ = false;
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // No TranslateMessage: the game reads keys, never characters.
    DispatchMessageW(&message);
    delivered_ = true;
  }
  PollPads();
  // What the messages brought, and what came while a frame was shown (a focus lost).
  if (input_.Deliver(keys)) delivered_ = true;
  Delivery delivered;
  delivered.close = close_requested_;
  close_requested_ = false;
  return delivered;
}

void Win32Backend::PollPads() {
  const XInputGetStateFn get_state = XInputGetStateFunction();
  if (get_state == nullptr) return;
  // Without the focus a pad presses nothing, as a key does not.
  if (!focused_) return;
  const uint32_t now = Clock();
  const bool probe = probe_pads_ || now - pads_probed_ >= kPadProbeMs;
  if (probe) {
    pads_probed_ = now;
    probe_pads_ = false;
  }
  for (int slot = 0; slot < XInputPads::kSlots; ++slot) {
    if (!pads_.connected(slot) && !probe) continue;
    XINPUT_STATE state{};
    if (get_state(static_cast<DWORD>(slot), &state) == ERROR_SUCCESS) {
      pads_.Read(slot, PadReading{state.Gamepad.wButtons, state.Gamepad.sThumbLX});
    } else {
      pads_.Read(slot, std::nullopt);  // unplugged: what it held is let go
    }
  }
  pads_.Forward(input_);
}

LRESULT CALLBACK Win32Backend::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Backend*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr || self->window_ != window) {
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return self->Handle(message, wparam, lparam);
}

LRESULT Win32Backend::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      // The core ends the program at its next pump, as the close button of every window does.
      close_requested_ = true;
      return 0;
    case WM_SETFOCUS:
      focused_ = true;
      probe_pads_ = true;
      return 0;
    case WM_KILLFOCUS:
      // Key-ups that happen elsewhere never reach us: let go of everything.
      FocusLost();
      return 0;
    case WM_SIZE:
      if (wparam == SIZE_MINIMIZED) FocusLost();
      break;
    case WM_ENTERSIZEMOVE:
      // While the player drags the window by its title bar, Windows runs a loop of its own
      // and no pass of the game can run: a game under way pauses, as when the window loses
      // the focus, rather than stand still with its clock running.
      FocusLost();
      focused_ = true;  // the window keeps the keyboard focus meanwhile
      break;
    case WM_DEVICECHANGE:
      probe_pads_ = true;  // perhaps a gamepad came
      return TRUE;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
      if (OnKey(message, wparam, lparam)) return 0;
      break;
    case WM_SYSCOMMAND:
      // Alt or F10 alone would open the window menu and stop the game until it closes.
      if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;
      break;
    case WM_SETCURSOR:
      // No mouse pointer over a full-screen playfield.
      if (fullscreen_ && LOWORD(lparam) == HTCLIENT) {
        SetCursor(nullptr);
        return TRUE;
      }
      break;
    case WM_ERASEBKGND:
      return 1;  // the paint covers every pixel
    case WM_PAINT: {
      // Windows asks for what was covered or is new: the picture already drawn, or all of it
      // drawn again when the window's size has changed.
      PAINTSTRUCT paint;
      RECT client{};
      GetClientRect(window_, &client);
      const bool current =
          presenter_.current() && client.right == pixels_w_ && client.bottom == pixels_h_;
      if (HDC dc = BeginPaint(window_, &paint)) {
        if (current) BitBlt(dc, 0, 0, pixels_w_, pixels_h_, memory_dc_, 0, 0, SRCCOPY);
        EndPaint(window_, &paint);
      }
      if (!current) presenter_.Redraw();
      return 0;
    }
    case WM_DPICHANGED:
      // The window keeps its own whole factor on a monitor of another density; the player
      // changes it with Ctrl+Plus and Ctrl+Minus.
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

bool Win32Backend::OnKey(UINT message, WPARAM wparam, LPARAM lparam) {
  KeyMessage key = ReadKeyMessage(static_cast<uint64_t>(wparam), static_cast<int64_t>(lparam));
  key.ctrl = GetKeyState(VK_CONTROL) < 0;
  // The character the layout prints on the key, without dead keys' mark (the top bit).
  key.printed = static_cast<char32_t>(MapVirtualKeyW(key.virtual_key, MAPVK_VK_TO_CHAR) & 0x7FFF);
  const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
  const bool repeat = (static_cast<uint64_t>(lparam) & (1ull << 30)) != 0;
  const std::optional<WindowKey> window_key = down ? WindowKeyFor(key) : std::nullopt;
  switch (TakeKey({KeyRoleFor(bindings_, key), window_key.has_value(), down, repeat}, input_)) {
    case KeyAnswer::Window:
      OnWindowKey(*window_key);
      return true;
    case KeyAnswer::Mute:
      if (on_mute_) on_mute_();
      return true;
    case KeyAnswer::Taken:
      return true;
    case KeyAnswer::NotOurs:
      break;
  }
  return false;  // on to Windows (Alt+F4 closes)
}

void Win32Backend::ReadHeldKeys(Keyboard& keys) {
  // Only the window the player types into reads the keyboard.
  if (GetForegroundWindow() != window_) return;
  const auto held = [](int virtual_key) { return (GetAsyncKeyState(virtual_key) & 0x8000) != 0; };
  // Windows names both Return keys alike: either held holds Return, and the keypad's Enter
  // counts as let go.
  for (const KeyBindings::GameKeyBinding& bound : bindings_.game_keys()) {
    const uint16_t virtual_key = VirtualKeyOf(bound.key);
    keys.SetHeld(bound.physical, virtual_key != 0 && held(virtual_key));
  }
}

void Win32Backend::FocusLost() {
  // Key-ups that happen elsewhere never reach us: let go of everything, and a game the
  // player has turned away from pauses.
  focused_ = false;
  input_.LoseFocus();
  pads_.ForgetHeld();
}

bool Win32Backend::PadsConnected() const {
  for (int slot = 0; slot < XInputPads::kSlots; ++slot) {
    if (pads_.connected(slot)) return true;
  }
  return false;
}

void Win32Backend::WaitForMessage(uint32_t ms) {
  // A gamepad is read, not heard: while one is plugged in the wait ends every few frames to
  // read it (its Start goes on with a paused game).
  constexpr uint32_t kPadPollMs = 50;
  if (PadsConnected()) ms = std::min(ms, kPadPollMs);
  MsgWaitForMultipleObjectsEx(0, nullptr, ms == kNoTimeout ? INFINITE : ms, QS_ALLINPUT,
                              MWMO_INPUTAVAILABLE);
}

Delivery Win32Backend::WaitEvents(Keyboard& keys, uint32_t ms) {
  if (ms > 0) WaitForMessage(ms);
  return DeliverEvents(keys);
}

bool Win32Backend::PaceWait(const Core& core, uint32_t ms) {
  presenter_.PaceWait(core, *this, ms, !delivered_ && !PadsConnected(),
                      [this](uint32_t wait) { WaitForMessage(wait); });
  return false;
}

}  // namespace vorlimba::win32
