// Golden images: a screen compared pixel for pixel, by colour index and
// palette, with a PNG kept in tests/golden/. On a mismatch the actual
// image and a diff (the differing pixels in white) are written beside the
// build's golden-failures/ folder. Setting ZELMOR_RECORD_GOLDEN=1 writes
// the expected images anew instead of comparing.
#pragma once

#include <string>

#include "platform/png/png_image.hpp"

// Checks image against tests/golden/<name>.png (or records it).
void expect_golden(const std::string& name, const zelmor::IndexedImage& image);
