// The operations the game may call: its only way out to the machine.
//
// The game module draws, reads keys, keeps time and draws random numbers through these
// functions alone; it never sees SDL, the browser or the simulator. Behind them sits one core
// (playfield, key records, timer, pacing, random sequence) shared by every backend, so every
// one of them shows the same pixels for the same run.
#pragma once

#include <cstdint>
#include <string_view>

#include "pictures/picture.h"

namespace vorlimba {

// The game's four keys, numbered as its key records number them (the Windows virtual-key
// codes of those keys).
enum class Key : uint8_t {
  Return = 0x0D,
  Space = 0x20,
  Left = 0x25,
  Right = 0x27,
};

// The two strokes of the energy gauge, drawn over the playfield when a frame is shown.
enum class GaugeLine : uint8_t {
  moto,  // the dark-red dot at the gauge's left end
  sen,   // the light-red bar whose length is the energy left
};

// --- The game, as it is handed to the platform ------------------------------------------------
// What the game hands the platform as a program wires the two together: the platform calls
// the game only through these.
struct GameModule {
  void (*start)();     // sets the game's state to its start, as a new process has it
  void (*main)();      // the game's endless loop
  void (*on_timer)();  // the handler of the window's one-second timer
  bool (*game_on)();   // whether a game is under way (the title is not one): only a game pauses
};

// --- The window ------------------------------------------------------------------------------
// Shows frmMain, the game's window: sets it up (its gauge lines hidden, its timer started),
// then makes it visible.
void ShowMainForm();

// --- Playfield -------------------------------------------------------------------------------
// Fills the playfield with black and puts the text position at (0, 0).
void ClearPlayfield();
// ORs the w x h rectangle at (sx, sy) of `source` into the playfield at (dx, dy), channel by
// channel; what falls outside the 180 x 180 playfield is cut off.
void BlitOr(int dx, int dy, int w, int h, Picture source, int sx, int sy);

// --- Gauge lines -----------------------------------------------------------------------------
void SetGaugeVisible(GaugeLine line, bool visible);
float GaugeX1(GaugeLine line);
void SetGaugeX2(GaugeLine line, float x2);

// --- Text ------------------------------------------------------------------------------------
float MeasureText(std::string_view text);
float PlayfieldWidth();
void SetTextX(float x);
void SetTextColor(Rgb colour);
// Draws `text` at the text position, then moves to the start of the next line.
void PrintLine(std::string_view text);

// --- Input, time and chance ------------------------------------------------------------------
// True when the key is held or went down since its last query. Every query clears that record.
bool KeyDown(Key key);
// True only while the key is held at the moment of the query; clears the record as well.
bool KeyHeld(Key key);
uint32_t NowMs();
void SleepMs(uint32_t ms);
// Shows the finished frame, delivers the window's events and a due timer tick.
void PumpEvents();
// Shows the frame just finished at once, before the pacing sleep; the next PumpEvents still
// presents as usual.
void PresentFrame();
// The next number of the fixed pseudo-random sequence, uniform in [0, 1).
float Rnd01();

// --- Number conversions used with Rnd01 ------------------------------------------------------
int16_t FloorToInt16(double value);
int16_t RoundToInt16(double value);  // halves go to the even neighbour
int32_t RoundToInt32(double value);  // halves go to the even neighbour

}  // namespace vorlimba
