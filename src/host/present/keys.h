// What a key press does, the same on every host: the window maps SDL's key
// codes into it, the page the browser's key names, and one table and one rule
// decide.
//
// The rule: a modifier alone and a key repeat do nothing; a key of the hosts'
// table (held with exactly the modifiers its row names) does the host's
// thing and never reaches the show; any other key held with Ctrl, Alt or Meta
// is the desktop's or the browser's shortcut and does nothing; every other
// key, alone or with Shift, is a key press of the show.
#pragma once

#include <cstdint>
#include <string_view>

namespace host {

// The keys the rule tells apart; every other key is Other.
enum class Key : std::uint8_t { Other, Modifier, Enter, F, F11, F12, I };

// A key as a host got it: which key, and what was held with it.
struct KeyPress {
    Key key = Key::Other;
    bool ctrl = false, alt = false, meta = false;  // Shift is no part of the rule
    bool repeat = false;  // the key held down, typing itself again
};

enum class KeyAction : std::uint8_t {
    None,  // nothing at all: the event is left to the desktop or the browser
    ShowKey,  // a key press of the show
    Fullscreen,  // full screen on, or off
    Screenshot,  // the window saves the picture; the page has none to save
    ToggleView,  // the view of the card, the song and the colours beside the picture, shown or hidden
};

KeyAction keyAction(const KeyPress& press);

// The browser's name of a key (KeyboardEvent.key): "Enter", "F11", "f", "Shift"...
Key keyOfBrowserName(std::string_view name);

// The action's name, as the page reads it: "none", "show", "fullscreen", "screenshot", "view".
const char* keyActionName(KeyAction action);

}  // namespace host
