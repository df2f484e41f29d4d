/*
 * Turns an SDL key event into the key rule's KeyPress: a table lookup on the key code names the
 * key, and bit tests on the event's modifier state fill the flags.
 */
#include "host/window/sdl_keys.h"

#include <array>
#include <utility>

namespace host {
namespace {

// SDL's key codes for the keys the rule tells apart.
// clang-format off
constexpr std::array<std::pair<SDL_Keycode, Key>, 18> kSdlKeys{{
    {SDLK_LSHIFT, Key::Modifier}, {SDLK_RSHIFT, Key::Modifier}, {SDLK_LCTRL, Key::Modifier},
    {SDLK_RCTRL, Key::Modifier}, {SDLK_LALT, Key::Modifier}, {SDLK_RALT, Key::Modifier},
    {SDLK_LGUI, Key::Modifier}, {SDLK_RGUI, Key::Modifier}, {SDLK_CAPSLOCK, Key::Modifier},
    {SDLK_NUMLOCKCLEAR, Key::Modifier}, {SDLK_SCROLLLOCK, Key::Modifier}, {SDLK_MODE, Key::Modifier},
    {SDLK_RETURN, Key::Enter}, {SDLK_KP_ENTER, Key::Enter},
    {SDLK_f, Key::F}, {SDLK_F11, Key::F11}, {SDLK_F12, Key::F12}, {SDLK_i, Key::I},
}};
// clang-format on

Key keyOf(SDL_Keycode code) {
    // SDLK_i ends the scan with Key::I; SDLK_a matches no entry and comes out as Key::Other.
    for (const auto& [sdl, key] : kSdlKeys)
        if (sdl == code) return key;
    return Key::Other;
}

}  // namespace

KeyPress keyPressOf(const SDL_KeyboardEvent& event) {
    const Uint16 mod = event.keysym.mod;
    // Each KMOD mask joins the left and right bits, so either Ctrl key sets ctrl.
    return {.key = keyOf(event.keysym.sym),
            .ctrl = (mod & KMOD_CTRL) != 0,
            .alt = (mod & KMOD_ALT) != 0,
            .meta = (mod & KMOD_GUI) != 0,
            .repeat = event.repeat != 0};
}

}  // namespace host
