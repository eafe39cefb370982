// The key string of zelmor-replay: characters stand for themselves, C-style
// escapes for the rest (\e ESC, \r Enter, \n, \t, \b, \0, \\, \xNN).
#pragma once

#include <string>

#include "platform/error_text.hpp"

// Puts into codes the key codes that text spells; says what is wrong when
// text spells none.
zelmor::ErrorText decode_keys(const std::string& text, std::string& codes);
