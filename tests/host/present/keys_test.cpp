// The hosts' one key rule, through the browser's key names (the window's SDL
// codes are checked in tests/host/window).
#include <gtest/gtest.h>

#include <string>

#include "host/present/keys.h"

namespace {

using host::KeyAction;

// Each row goes through two steps, the lookup of the browser's key name and then the rule itself,
// so a wrong action can come from either.
TEST(Keys, OneRuleForEveryHost) {
    struct Case {
        const char* name;
        // Positional in every row, in this order: {"Enter", false, true, false, false} is
        // Alt+Enter, and a fourth true is a held key repeating.
        bool ctrl, alt, meta, repeat;
        KeyAction action;
    };
    // Near neighbours pin the rule's edges: Alt+Enter is Fullscreen but Ctrl+Alt+Enter is None, f
    // acts once but not on repeat, and F1 goes to the show although F11 and F12 are taken.
    const Case cases[] = {
        {"x", false, false, false, false, KeyAction::ShowKey},
        {"X", false, false, false, false, KeyAction::ShowKey},  // with Shift
        {" ", false, false, false, false, KeyAction::ShowKey},
        {"Enter", false, false, false, false, KeyAction::ShowKey},
        {"Escape", false, false, false, false, KeyAction::ShowKey},
        {"x", true, false, false, false, KeyAction::None},  // Ctrl+X: the browser's or the desktop's
        {"x", false, true, false, false, KeyAction::None},
        {"x", false, false, true, false, KeyAction::None},
        {"x", false, false, false, true, KeyAction::None},  // a repeat
        {"Shift", false, false, false, false, KeyAction::None},
        {"Control", true, false, false, false, KeyAction::None},
        {"AltGraph", false, false, false, false, KeyAction::None},
        {"f", false, false, false, false, KeyAction::Fullscreen},
        {"F", false, false, false, false, KeyAction::Fullscreen},
        {"F11", false, false, false, false, KeyAction::Fullscreen},
        {"Enter", false, true, false, false, KeyAction::Fullscreen},  // Alt+Enter
        {"Enter", true, true, false, false, KeyAction::None},
        {"F11", true, false, false, false, KeyAction::None},
        {"f", false, false, false, true, KeyAction::None},
        {"F12", false, false, false, false, KeyAction::Screenshot},
        {"i", false, false, false, false, KeyAction::ToggleView},
        {"I", false, false, false, false, KeyAction::ToggleView},
        {"i", true, false, false, false, KeyAction::None},
        {"F1", false, false, false, false, KeyAction::ShowKey},
    };
    for (const Case& c : cases) {
        // Shift is not passed on; it shows only in the name, as in "X" or "F".
        const host::KeyPress press{
            .key = host::keyOfBrowserName(c.name), .ctrl = c.ctrl, .alt = c.alt, .meta = c.meta, .repeat = c.repeat};
        // Compared as names so that a failure prints words; the std::string makes it a comparison
        // of text, not of pointers. EXPECT lets the remaining rows run after a mismatch.
        EXPECT_EQ(host::keyActionName(host::keyAction(press)), std::string(host::keyActionName(c.action)))
            << '"' << c.name << '"' << (c.ctrl ? " ctrl" : "") << (c.alt ? " alt" : "") << (c.meta ? " meta" : "")
            << (c.repeat ? " repeat" : "");
    }
}

}  // namespace
