// Text from outside (a file's or a folder's name, an argument) as a
// one-line message may show it on a terminal.
#pragma once

#include <string>
#include <string_view>

namespace zelmor {

// text with the bytes that could move a terminal's cursor, change its
// state or show as garbage written out: control characters (C0 and DEL)
// as \xNN, the C1 controls in UTF-8 as \xC2\xNN, the marks that set the
// text's direction (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069,
// which could turn the rest of a message around) as their bytes \xNN,
// every byte that is not part of a well-formed UTF-8 character (a Latin-1
// byte, a lone C1 byte, a character cut short or written in too many
// bytes) as \xNN, and the backslash as \\. Every other byte stays, so a UTF-8 name such as "zoë"
// shows as it is. The game and every tool show outside text by this rule.
std::string terminal_safe(std::string_view text);

}  // namespace zelmor
