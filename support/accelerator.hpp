#pragma once
// Keyboard shortcuts for menu items, written as text such as "CmdOrCtrl+Shift+K": the parser,
// the text a Windows menu shows beside an item, and the form GTK's accelerator parser reads.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace vornex {

// Each run (letters, digits, F-keys, keypad digits) is contiguous and in order: the parser and
// the tables rely on it.
enum class Key : std::uint8_t {
    // clang-format off
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    F13, F14, F15, F16, F17, F18, F19, F20, F21, F22, F23, F24,
    Backquote, Backslash, BracketLeft, BracketRight, Comma, Equal, Minus, Period, Quote,
    Semicolon, Slash,
    ArrowUp, ArrowDown, ArrowLeft, ArrowRight,
    Tab, End, Home, Escape, Enter, Space, Delete, Insert, PageUp, PageDown, Backspace,
    CapsLock, NumLock, ScrollLock, PrintScreen,
    Numpad0, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
    NumpadAdd, NumpadDecimal, NumpadDivide, NumpadMultiply, NumpadSubtract, NumpadEnter,
    NumpadEqual,
    AudioVolumeUp, AudioVolumeDown, AudioVolumeMute,
    // clang-format on
};

inline constexpr std::size_t key_count = static_cast<std::size_t>(Key::AudioVolumeMute) + 1;

enum class Modifier : std::uint8_t {
    Alt = 1U << 0,
    Ctrl = 1U << 1,
    Shift = 1U << 2,
    Super = 1U << 3,  // the Windows key; Cmd on a Mac keyboard
};

class Modifiers {
public:
    constexpr Modifiers() = default;
    // Implicit, so that a single modifier can stand where a set is expected.
    constexpr Modifiers(Modifier m) : bits_(static_cast<std::uint8_t>(m)) {}

    constexpr bool has(Modifier m) const { return (bits_ & static_cast<std::uint8_t>(m)) != 0; }
    constexpr bool empty() const { return bits_ == 0; }
    constexpr std::uint8_t bits() const { return bits_; }

    constexpr Modifiers& operator|=(Modifiers other) {
        bits_ = static_cast<std::uint8_t>(bits_ | other.bits_);
        return *this;
    }
    friend constexpr Modifiers operator|(Modifiers a, Modifiers b) { return a |= b; }
    bool operator==(const Modifiers&) const = default;

private:
    std::uint8_t bits_ = 0;
};

constexpr Modifiers operator|(Modifier a, Modifier b) {
    return Modifiers{a} | Modifiers{b};
}

struct Accelerator {
    Modifiers mods;
    Key key = Key::A;
    bool operator==(const Accelerator&) const = default;
};

// Pieces are separated by '+'; modifiers come first, then exactly one key. Names are matched
// without regard to case, and white space around a piece is ignored when there is more than one
// piece. The error text is meant for the developer who wrote the menu.
std::expected<Accelerator, std::string> parse_accelerator(std::string_view text);

// One name that `parse_accelerator` reads back as `key` ("K", "F5", "PageDown", "Num5", ";").
std::string_view key_name(Key key);

// The text a Windows menu shows: "Ctrl+", "Shift+", "Alt+", "Windows+" in that order, then the
// key. Letters (upper case), digits, punctuation and F1-F24 stand for themselves; the others:
//
//   Space       Space        Enter        Enter         CapsLock     Caps Lock
//   Tab         Tab          Home         Home          NumLock      Num Lock
//   Delete      Del          End          End           ScrollLock   Scroll Lock
//   Insert      Ins          Backspace    Backspace     PrintScreen  PrtSc
//   PageDown    PgDn         ArrowDown    Down          ArrowUp      Up
//   PageUp      PgUp         ArrowLeft    Left          ArrowRight   Right
//   Escape      Esc          Numpad0-9    Num 0-Num 9   NumpadEnter  Num Enter
//   NumpadAdd   Num +        NumpadSubtract  Num -      NumpadMultiply  Num *
//   NumpadDivide  Num /      NumpadDecimal   Num .      NumpadEqual     Num =
//   AudioVolumeUp  Volume Up    AudioVolumeDown  Volume Down    AudioVolumeMute  Volume Mute
std::string windows_display_text(const Accelerator& accelerator);

// The form `gtk_accelerator_parse` reads: modifiers as "<Control><Shift><Alt><Super>" in that
// order, then the GDK key name ("k", "F4", "KP_5", "Page_Down", "grave").
std::string gtk_accelerator_text(const Accelerator& accelerator);

}  // namespace vornex
