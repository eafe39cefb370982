// The two opening screens.
#pragma once

// "ZELMOR" and "MAP" in large yellow letters with a light red rim; the continue prompt.
void title_screen();
// How to play; the continue prompt.
void instructions_screen();
