// The key string of zelmor-replay: characters stand for themselves, C-style
// escapes for the rest (\e ESC, \r Enter, \n, \t, \b, \0, \\, \xNN).
#pragma once

#include <optional>
#include <string>

// The key codes that text spells, or nothing with a reason in error.
std::optional<std::string> decode_keys(const std::string& text, std::string& error);
