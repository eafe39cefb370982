// The drawing layer: the BGI-style drawing operations the game uses, over
// one in-memory 640 x 480 screen of colour indices (see screen.hpp).
// Drawing never talks to a display and needs no graphics mode: a backend
// shows the screen when the game waits, and a tool that only draws calls
// reset_graphics and draws. Graphics mode on and off (initgraph,
// closegraph) belong to the platform (platform/graphics_mode.hpp).
#pragma once

#include <cstdint>

// Result codes of graphresult(), as the BGI numbers them.
constexpr int grOk = 0;
constexpr int grNoInitGraph = -1;
constexpr int grNotDetected = -2;
constexpr int grFontNotFound = -8;
constexpr int grError = -11;

// The palette record that setallpalette installs: entries 0 .. size-1 are
// register values (EGA colours, low six bits); a negative entry keeps its
// register. A size above 16 counts as 16.
struct PaletteRecord {
    std::uint8_t size;
    std::int8_t colors[16];
};

// Fill patterns accepted by setfillstyle.
constexpr int EMPTY_FILL = 0;  // the background colour, 0
constexpr int SOLID_FILL = 1;  // the fill colour

// putimage operations.
constexpr int COPY_PUT = 0;
constexpr int XOR_PUT = 1;
constexpr int OR_PUT = 2;
constexpr int AND_PUT = 3;
constexpr int NOT_PUT = 4;

// The drawing layer's own calls, beside the BGI-style ones that stay
// global as the game names them.
namespace zelmor {

// The screen cleared to colour 0 with the default palette registers, every
// setting as at the start (colour 15, font 0 at size 1, solid fill in
// colour 15) and the result code grOk. Graphics mode's start calls it; a
// program that only draws calls it before it draws.
void reset_graphics();
// Result code of the last operation that reported one, then reset to grOk.
}  // namespace zelmor

int graphresult();
namespace zelmor {

// Makes code the result graphresult gives next; graphics mode's start
// reports through it that no display could be had.
void set_graph_result(int code);

// Told of what the drawing calls put on the screen, each before it is
// drawn: every text outtextxy draws, with the style in force (its top-left
// corner, colour, font, size and the text itself); every bar, its corners
// in order (left <= right, top <= bottom, as given, before clipping) and
// the colour it fills with; every clearing of the whole screen
// (clearviewport, reset_graphics). Any entry may be null. Whoever listens
// learns from these what text the screen holds (the headless trace, the
// browser page's words for screen readers, fontproof).
struct DrawingObserver {
    void (*text)(int x, int y, int colour, int font, int size, const char* text) = nullptr;
    void (*bar)(int left, int top, int right, int bottom, int colour) = nullptr;
    void (*clear)() = nullptr;
};
// Makes observer the one that is told; nullptr: none. It must live as long
// as it is the one.
void set_drawing_observer(const DrawingObserver* observer);

}  // namespace zelmor

// Whole screen colour 0; fill and text settings kept.
void clearviewport();
// Colour of later text.
void setcolor(int colour);
int getcolor();
// Font 0 (8 x 8 bitmap, size n = 8n x 8n cells) or font 2 (small stroked);
// any other font falls back to font 0 size 1 with grFontNotFound. Size is
// clamped to 1..10. Only horizontal text (direction 0) is drawn.
void settextstyle(int font, int direction, int size);
// Draws text with its top-left corner at (x, y): only the letters' pixels
// change, clipped at the screen's edges.
void outtextxy(int x, int y, const char* text);
// Line height of the font and size in force; the text itself is not looked at.
int textheight(const char* text);
// Width in pixels of text in the font and size in force.
int textwidth(const char* text);
// Pattern and colour of bar.
void setfillstyle(int pattern, int colour);
// Filled rectangle, both corners included, no outline, clipped to the screen.
void bar(int left, int top, int right, int bottom);
namespace zelmor {

// Bytes of an image block of width columns and rows rows: the two words,
// then per row four bit planes of ceil(width / 8) bytes, then two bytes
// after the last row. In 64 bits, so that no size overflows; imagesize and
// the picture file both use it.
constexpr long long image_block_length(long long width, long long rows) { return 6 + 4 * ((width + 7) / 8) * rows; }
// The longest image block: imagesize reports a longer one as this with grError.
constexpr long long max_image_block_length = 65535;

}  // namespace zelmor

// Length of an image block of the rectangle, or max_image_block_length with
// grError when the block would take 65536 bytes or more.
unsigned imagesize(int left, int top, int right, int bottom);
// Draws an image block with its top-left corner at (x, y). A block that
// would reach past column 639 (or starts left of or above the screen) is
// not drawn at all; rows past 479 are left out. The caller guarantees the
// block holds all the rows its two words announce.
void putimage(int x, int y, const void* block, int op);
// Installs a palette record into the registers.
void setallpalette(const PaletteRecord* palette);
// Colour index at (x, y), or 0 off the screen.
unsigned getpixel(int x, int y);
// Sets one pixel, clipped.
void putpixel(int x, int y, int colour);
