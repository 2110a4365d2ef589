#include "platform/menu.h"

#include <algorithm>
#include <cmath>

#include "pictures/font.h"
#include "platform/playfield.h"

namespace vorlimba {

namespace {

// The width of `text` as the card draws it, in whole playfield pixels.
int Width(std::string_view text) {
  return static_cast<int>(std::floor(FontTextWidth(text)));
}

}  // namespace

Menu::Menu(bool in_game, const MenuChoices& choices) : in_game_(in_game) {
  items_.push_back(MenuItem::Resume);
  items_.push_back(MenuItem::Volume);
  if (choices.size) items_.push_back(MenuItem::Size);
  if (choices.fullscreen) items_.push_back(MenuItem::FullScreen);
  items_.push_back(MenuItem::Keys);
  if (choices.can_clip) items_.push_back(MenuItem::SaveClip);
  if (choices.can_quit) items_.push_back(MenuItem::Quit);
}

int SteppedVolume(int volume, int step) {
  volume = std::clamp(volume, 0, 100);
  const int below = volume / kVolumeStep * kVolumeStep;
  const int next = step > 0 ? below + kVolumeStep : (volume == below ? below - kVolumeStep : below);
  return std::clamp(next, 0, 100);
}

Menu::Outcome Menu::Act(const MenuPress& press, MenuActions* actions) {
  const size_t count = items_.size();
  switch (press.key) {
    case MenuKey::Tap: {
      // The lines as the card shows them: the values' widths say where each half is.
      const std::vector<MenuLine> lines =
          Lines(actions != nullptr ? actions->Choices() : MenuChoices{});
      const std::optional<MenuHit> hit = MenuHitAt(lines, press.at);
      if (!hit) return Outcome::Close;  // off the items: play on, as the card says
      selected_ = hit->item;
      switch (hit->part) {
        case MenuHit::Part::Item:
          // An adjustable item's name selects it, its arrows showing; any other item's row
          // chooses it.
          if (lines[hit->item].adjustable) return Outcome::Stay;
          return Act({MenuKey::Choose, std::nullopt, false, {}}, actions);
        case MenuHit::Part::Less:
          return Act({MenuKey::Left, std::nullopt, false, {}}, actions);
        case MenuHit::Part::More:
          return Act({MenuKey::Right, std::nullopt, false, {}}, actions);
      }
      return Outcome::Stay;
    }
    case MenuKey::Up:
      selected_ = (selected_ + count - 1) % count;
      return Outcome::Stay;
    case MenuKey::Down:
      selected_ = (selected_ + 1) % count;
      return Outcome::Stay;
    case MenuKey::Left:
    case MenuKey::Right: {
      const int step = press.key == MenuKey::Right ? 1 : -1;
      if (actions == nullptr) return Outcome::Ignored;
      const MenuChoices now = actions->Choices();
      switch (selected()) {
        case MenuItem::Volume:
          actions->SetVolume(SteppedVolume(now.volume, step));
          return Outcome::Stay;
        case MenuItem::Size:
          actions->StepSize(step);
          return Outcome::Stay;
        case MenuItem::FullScreen:
          // Left is off, Right on; a key held down does not switch back and forth.
          if (now.fullscreen.value_or(false) != (step > 0)) actions->SetFullScreen(step > 0);
          return Outcome::Stay;
        case MenuItem::Resume:
        case MenuItem::Keys:
        case MenuItem::SaveClip:
        case MenuItem::Quit:
          return Outcome::Ignored;
      }
      return Outcome::Ignored;
    }
    case MenuKey::Choose:
      // A key held down chooses once.
      if (press.repeat) return Outcome::Stay;
      switch (selected()) {
        case MenuItem::Resume:
          return Outcome::Close;
        case MenuItem::Keys:
          return Outcome::Help;
        case MenuItem::Quit:
          return Outcome::Quit;
        case MenuItem::SaveClip:
          if (actions != nullptr) actions->SaveClip();
          return Outcome::Stay;
        case MenuItem::FullScreen:
          if (actions != nullptr)
            actions->SetFullScreen(!actions->Choices().fullscreen.value_or(false));
          return Outcome::Stay;
        case MenuItem::Volume:
        case MenuItem::Size:
          return Outcome::Stay;
      }
      return Outcome::Stay;
  }
  return Outcome::Ignored;
}

std::vector<MenuLine> Menu::Lines(const MenuChoices& choices) const {
  std::vector<MenuLine> lines;
  for (size_t i = 0; i < items_.size(); ++i) {
    MenuLine line;
    line.chosen = i == selected_;
    switch (items_[i]) {
      case MenuItem::Resume:
        line.label = in_game_ ? "Resume" : "Back";
        break;
      case MenuItem::Volume:
        line.label = "Volume";
        line.value = choices.muted ? "muted" : std::to_string(choices.volume) + " %";
        line.adjustable = true;
        break;
      case MenuItem::Size:
        line.label = "Size";
        line.value = 'x';
        line.value += std::to_string(choices.size.value_or(1));
        line.adjustable = !choices.fullscreen.value_or(false);
        break;
      case MenuItem::FullScreen:
        line.label = "Full screen";
        line.value = choices.fullscreen.value_or(false) ? "on" : "off";
        line.adjustable = true;
        break;
      case MenuItem::Keys:
        line.label = "Keys";
        break;
      case MenuItem::SaveClip:
        line.label = "Save clip";
        break;
      case MenuItem::Quit:
        line.label = "Quit";
        break;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string ChoiceNote(const MenuChoices& before, const MenuChoices& after) {
  if (after.muted != before.muted) return after.muted ? "Sound off" : "Sound on";
  if (after.volume != before.volume) return "Volume " + std::to_string(after.volume) + " %";
  if (after.size && before.size && *after.size != *before.size)
    return "Size x" + std::to_string(*after.size);
  return {};
}

PauseCardLayout LayOutPauseCard(size_t items) {
  const int heading = 2 * FontLineHeight();
  const int rows = static_cast<int>(items);
  PauseCardLayout layout;
  // The heading, the gap under it, the items, and a line's room for the hint.
  layout.heading = (kPlayfieldSize - heading - kMenuGap - rows * kMenuLine - kMenuLine) / 2;
  layout.first_item = layout.heading + heading + kMenuGap;
  layout.hint = layout.first_item + rows * kMenuLine + kMenuLine - FontLineHeight();
  return layout;
}

int MenuLessArrowX() {
  return kMenuValueX - Width("< ");
}

int MenuMoreArrowX(std::string_view value) {
  return kMenuValueX + Width(value) + Width(" ");
}

std::optional<MenuHit> MenuHitAt(const std::vector<MenuLine>& lines, FieldPoint at) {
  if (at.x < 0 || at.x >= kPlayfieldSize || at.y < 0 || at.y >= kPlayfieldSize) return std::nullopt;
  // Each row is kMenuLine high with its item's text in the middle of it.
  const int row_top = LayOutPauseCard(lines.size()).first_item - (kMenuLine - FontLineHeight()) / 2;
  if (at.y < row_top) return std::nullopt;
  const auto item = static_cast<size_t>((at.y - row_top) / kMenuLine);
  if (item >= lines.size()) return std::nullopt;
  const MenuLine& line = lines[item];
  if (!line.adjustable || line.value.empty()) return MenuHit{item, MenuHit::Part::Item};
  // The value's part of the row starts halfway between the item's name and the "<" before the
  // value; its left half is the "<" side, its right half the ">" side.
  const int name_end = kMenuLabelX + Width(line.label);
  if (at.x < (name_end + MenuLessArrowX()) / 2) return MenuHit{item, MenuHit::Part::Item};
  const int middle = kMenuValueX + Width(line.value) / 2;
  return MenuHit{item, at.x < middle ? MenuHit::Part::Less : MenuHit::Part::More};
}

}  // namespace vorlimba
