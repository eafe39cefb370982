// Text from outside (a folder's name, an argument) as a one-line message
// may show it on a terminal.
#pragma once

#include <string>
#include <string_view>

// text with the bytes that could move a terminal's cursor or change its
// state written out: control characters (C0 and DEL) as \xNN, the C1
// controls in UTF-8 as \xC2\xNN, and the backslash as \\. Every other byte
// stays, so a UTF-8 name such as "zoë" shows as it is.
std::string shown_text(std::string_view text);
