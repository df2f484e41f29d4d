#include "host/present/keys.h"

#include <array>

namespace host {
namespace {

// The hosts' own keys. A row's key does its action only with exactly the
// modifiers the row names (Alt+Enter is full screen; Ctrl+F11 is nobody's).
struct HostKey {
    Key key;
    bool alt;
    KeyAction action;
};
constexpr std::array kHostKeys{
    HostKey{Key::F, false, KeyAction::Fullscreen},    HostKey{Key::F11, false, KeyAction::Fullscreen},
    HostKey{Key::Enter, true, KeyAction::Fullscreen}, HostKey{Key::F12, false, KeyAction::Screenshot},
    HostKey{Key::I, false, KeyAction::ToggleView},
};

// The browser's names of the keys that only modify others.
constexpr std::array<std::string_view, 12> kBrowserModifiers{
    "Shift", "Control", "Alt", "AltGraph", "Meta", "OS", "CapsLock", "NumLock", "ScrollLock", "Fn", "Hyper", "Super"};

}  // namespace

KeyAction keyAction(const KeyPress& press) {
    if (press.repeat || press.key == Key::Modifier) return KeyAction::None;
    for (const HostKey& row : kHostKeys)
        if (row.key == press.key && row.alt == press.alt && !press.ctrl && !press.meta) return row.action;
    if (press.ctrl || press.alt || press.meta) return KeyAction::None;
    return KeyAction::ShowKey;
}

Key keyOfBrowserName(std::string_view name) {
    for (std::string_view m : kBrowserModifiers)
        if (name == m) return Key::Modifier;
    if (name == "Enter") return Key::Enter;
    if (name == "f" || name == "F") return Key::F;
    if (name == "F11") return Key::F11;
    if (name == "F12") return Key::F12;
    if (name == "i" || name == "I") return Key::I;
    return Key::Other;
}

const char* keyActionName(KeyAction action) {
    switch (action) {
    case KeyAction::None: return "none";
    case KeyAction::ShowKey: return "show";
    case KeyAction::Fullscreen: return "fullscreen";
    case KeyAction::Screenshot: return "screenshot";
    case KeyAction::ToggleView: return "view";
    }
    return "none";
}

}  // namespace host
