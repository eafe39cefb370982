// The title and instructions screens.
#include "opening.hpp"

#include "flow/prompt.hpp"
#include "flow/write_line.hpp"
#include "platform/graphics/graphics.hpp"

void title_screen() {
    clearviewport();
    settextstyle(0, 0, 6);
    setcolor(12);
    // The red copies lie 3 pixels off the yellow ones and show as a rim.
    write_line_at(173, 130, "ZELMOR");
    write_line_at(243, 200, "MAP");
    setcolor(14);
    write_line_at(170, 133, "ZELMOR");
    write_line_at(240, 197, "MAP");
    press_any_key();
}

void instructions_screen() {
    clearviewport();
    settextstyle(0, 0, 2);
    setcolor(14);
    write_line_at(210, 0, "ZELMOR MAP");
    settextstyle(2, 0, 6);
    setcolor(15);
    // Fixed lines 40 pixels apart, not wrapped text.
    write_line_at(0, 80, "A map will be shown on your screen. Answer the questions that");
    write_line_at(0, 120, "appear at the bottom of the screen. If you are asked the distance");
    write_line_at(0, 160, "between two towns, use a sheet of paper to measure that distance");
    write_line_at(0, 200, "Then put that sheet alongside the scale to read the distance.");
    write_line_at(250, 280, "GOOD LUCK!");
    press_any_key();
}
