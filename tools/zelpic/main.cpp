// zelpic: looks into picture files, turns them into PNG files and makes
// them from PNG files.
//   zelpic info FILE             the header, the form, each block, every rule broken
//   zelpic topng FILE OUT.png    the picture as it shows, with its palette
//   zelpic frompng IN.png OUT    an indexed PNG of EGA colours to a picture file
// Exit status: 0 done, 1 a bad or rule-breaking file (or one that cannot be
// read or written, or standard output that cannot be written), 2 wrong usage.
// An output file is replaced only once written whole (output_file.hpp).
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "input_file.hpp"
#include "picture/records.hpp"
#include "picture/writer.hpp"
#include "platform/error_text.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/graphics/screen.hpp"
#include "platform/output/output_file.hpp"
#include "platform/output/standard_output.hpp"
#include "platform/png/png_image.hpp"
#include "platform/terminal_safe.hpp"

using zelmor::default_registers;
using zelmor::ega_rgb;
using zelmor::end_standard_output;
using zelmor::ErrorText;
using zelmor::IndexedImage;
using zelmor::read_indexed_png;
using zelmor::reset_graphics;
using zelmor::same_output;
using zelmor::screen_height;
using zelmor::screen_image;
using zelmor::screen_width;
using zelmor::terminal_safe;
using zelmor::write_indexed_png;
using zelmor::write_whole_file;

namespace {

constexpr int status_done = 0;
constexpr int status_bad_file = 1;
constexpr int status_usage = 2;

const char* const short_usage =
    "usage: zelpic info FILE\n"
    "       zelpic topng FILE OUT.png\n"
    "       zelpic frompng IN.png OUT.bgi\n"
    "       zelpic --help | --version\n";

const char* const help =
    "Looks into, shows and makes the game's picture files (zelpic.bgi).\n"
    "  info     prints the header, the form (one block or five strips), each\n"
    "           block's place in the file and on the screen, and every rule the\n"
    "           file breaks\n"
    "  topng    writes the picture as the game shows it, right + 1 by bottom + 1\n"
    "           pixels, with the colours of its palette over the default EGA\n"
    "           registers; a file that is bad or does not fit the 640 x 480\n"
    "           screen is refused (info says why)\n"
    "  frompng  makes a picture file from an indexed PNG of at most 640 x 480\n"
    "           pixels and at most 16 palette entries, each one of the 64 EGA\n"
    "           colours; the registers are those colours, palette size 16, and\n"
    "           indices past the PNG's palette keep the default EGA registers.\n"
    "           281 rows or fewer whose one block fits 65535 bytes: one block;\n"
    "           otherwise five strips, the rows below the picture colour 0 (a\n"
    "           picture of 281 rows or fewer grows to 282 rows for that)\n"
    "Exit status: 0 done, 1 a bad or rule-breaking file, 2 wrong usage.\n";

int usage_error(const std::string& message) {
    std::fprintf(stderr, "zelpic: %s\n%s", message.c_str(), short_usage);
    return status_usage;
}

int file_error(const std::string& message) {
    std::fprintf(stderr, "zelpic: %s\n", message.c_str());
    return status_bad_file;
}

// Opens the picture file at path and reads its header's bytes (fewer when
// the file is shorter). A PNG is named as such: it is what frompng takes.
ErrorText open_picture(const std::string& path, InputFile& file, std::vector<std::uint8_t>& head) {
    if (ErrorText error = file.open(path); !error.empty()) return error;
    if (ErrorText error = file.read_at(0, picture_header_length, head); !error.empty()) return error;
    if (ErrorText fault = check_not_png(head); !fault.empty()) return terminal_safe(path) + ": " + fault;
    return {};
}

std::string rows_text(long long first, long long last) { return std::to_string(first) + "-" + std::to_string(last); }

// The walk over a picture file as zelpic reads it: piece by piece where
// the walk asks, each block into memory of its own, all kept.
class FileSteps : public PictureSteps {
public:
    explicit FileSteps(InputFile& file) : file_(file) {}
    std::vector<std::vector<std::uint8_t>> blocks;

    std::span<std::uint8_t> block_memory(const PlacedBlock&) override { return blocks.emplace_back(plan.block_size); }
    long long read(std::uint64_t offset, std::uint8_t* to, std::size_t count, std::string& why) override {
        std::vector<std::uint8_t> bytes;
        if (const ErrorText error = file_.read_at(static_cast<long long>(offset), count, bytes); !error.empty()) {
            why = error;
            return -1;
        }
        std::copy(bytes.begin(), bytes.end(), to);
        return static_cast<long long>(bytes.size());
    }
    void block_read(const PlacedBlock&, std::span<const std::uint8_t>, const std::string&) override {}

private:
    InputFile& file_;
};

// zelpic info's steps: each prints what it finds, and every rule broken is
// kept for the end.
class InfoSteps : public FileSteps {
public:
    using FileSteps::FileSteps;
    std::vector<std::string> broken;

    void header_read() override {
        std::printf("bytes 0-1: 0x%02X 0x%02X (not read)\n", header.unread[0], header.unread[1]);
        const int in_effect = header.palette.size > 16 ? 16 : header.palette.size;
        std::printf("palette: size %u (%d take effect):", header.palette.size, in_effect);
        for (int i = 0; i < 16; ++i) std::printf(" %d", header.palette.colors[i]);
        std::printf("\n");
        for (int i = 0; i < in_effect; ++i) {
            const int entry = header.palette.colors[i];
            if (entry < 0)
                std::printf("  colour %d keeps its register (entry %d)\n", i, entry);
            else if (entry > 63)
                std::printf("  colour %d: entry %d shows as EGA colour %d\n", i, entry, entry & 63);
        }
        std::printf("right %d, bottom %d: %d x %d pixels\n", header.right, header.bottom, header.right + 1,
                    header.bottom + 1);
        std::printf("data_offset %d\n", header.data_offset);
        if (std::string e = fit_problem(header); !e.empty()) broken.push_back("does not fit the screen: " + e);
    }
    void planned() override {
        if (plan.count == 1)
            std::printf("form: one block of %d rows, %u bytes\n", plan.rows, plan.block_size);
        else
            std::printf("form: five strips of %d rows (s = %d), %u bytes each\n", plan.rows, plan.rows - 1,
                        plan.block_size);
    }
    void blocks_next() override {
        if (header.data_offset < static_cast<long>(picture_header_length))
            std::printf("  the data area overlaps the header\n");
    }
    // Each block is named before it is read.
    void block_next(const PlacedBlock& block) override {
        const auto offset = static_cast<long long>(block.offset);
        std::printf("%s: bytes %s (%u bytes), rows %s at screen row %d", block_name(plan, block.k).c_str(),
                    rows_text(offset, offset + plan.block_size - 1).c_str(), plan.block_size,
                    rows_text(block.row, block.row + plan.rows - 1).c_str(), block.row);
        if (block.row + plan.rows - 1 > header.bottom)
            std::printf(", rows %s below the picture", rows_text(header.bottom + 1, block.row + plan.rows - 1).c_str());
        std::printf("\n");
    }
    void block_read(const PlacedBlock&, std::span<const std::uint8_t>, const std::string& fault) override {
        if (!fault.empty()) broken.push_back(fault);
    }
};

// zelpic info: prints all it can find out and every rule broken.
int info(const std::string& path) {
    InputFile file;
    std::vector<std::uint8_t> head;
    if (const ErrorText error = open_picture(path, file, head); !error.empty()) return file_error(error);
    std::printf("%s: %lld bytes\n", terminal_safe(path).c_str(), file.length());

    // Only the header and the blocks are read, as the game reads them.
    InfoSteps steps(file);
    const WalkEnd end = walk_picture(head, static_cast<std::uint64_t>(file.length()), steps, AtBlockFault::go_on);
    switch (end.step) {
        case WalkStep::header: std::printf("breaks: %s\n", end.fault.c_str()); return status_bad_file;
        case WalkStep::read: return file_error(end.fault);
        case WalkStep::plan:
        case WalkStep::data_offset: steps.broken.push_back(end.fault); break;
        case WalkStep::blocks:
            if (const long long data_end =
                    steps.header.data_offset + static_cast<long long>(steps.plan.count) * steps.plan.block_size;
                data_end <= file.length())
                std::printf("data area ends at byte %lld; %lld bytes after it are not read\n", data_end - 1,
                            file.length() - data_end);
            break;
    }
    if (steps.broken.empty()) {
        std::printf("rules: all kept\n");
        return status_done;
    }
    for (const std::string& b : steps.broken) std::printf("breaks: %s\n", b.c_str());
    return status_bad_file;
}

// zelpic topng: draws the picture onto a cleared screen with the default
// registers and its palette, as the game does, and writes its own pixels.
int topng(const std::string& path, const std::string& out) {
    InputFile file;
    std::vector<std::uint8_t> head;
    if (const ErrorText error = open_picture(path, file, head); !error.empty()) return file_error(error);
    // The walk stops at the first fault, as the game's does; the blocks are
    // all a picture file holds of the picture.
    FileSteps steps(file);
    const WalkEnd end = walk_picture(head, static_cast<std::uint64_t>(file.length()), steps, AtBlockFault::stop);
    if (end.step == WalkStep::read) return file_error(end.fault);
    if (!end.fault.empty()) return file_error(terminal_safe(path) + ": " + end.fault);
    const PictureHeader& header = steps.header;
    if (std::string e = fit_problem(header); !e.empty())
        return file_error(terminal_safe(path) + ": does not fit the screen: " + e + "; no PNG written");
    reset_graphics();
    setallpalette(&header.palette);
    for (int k = 0; k < steps.plan.count; ++k)
        putimage(0, block_row(steps.plan, k), steps.blocks[static_cast<std::size_t>(k)].data(), COPY_PUT);

    const IndexedImage image = screen_image(header.right + 1, header.bottom + 1);
    if (const ErrorText error = write_indexed_png(out, image); !error.empty()) return file_error(error);
    return status_done;
}

// The EGA colour (0..63) of 0xRRGGBB, or -1 when it is none.
int ega_colour_of(std::uint32_t rgb) {
    for (int v = 0; v < 64; ++v)
        if (ega_rgb(static_cast<unsigned>(v)) == rgb) return v;
    return -1;
}

// zelpic frompng: an indexed PNG of EGA colours to a picture file.
int frompng(const std::string& path, const std::string& out) {
    const std::string shown = terminal_safe(path);
    IndexedImage image;
    // A PNG larger than the screen is refused from its header.
    ErrorText error = read_indexed_png(path, image, screen_width, screen_height);
    if (image.width > screen_width || image.height > screen_height)
        return file_error(shown + " is " + std::to_string(image.width) + " x " + std::to_string(image.height) +
                          " pixels; a picture is at most 640 x 480, the screen");
    if (!error.empty()) return file_error(error);
    if (image.palette.size() > 16)
        return file_error(shown + " has " + std::to_string(image.palette.size()) +
                          " palette entries; a picture holds at most 16 colours");
    std::uint8_t registers[16];
    std::memcpy(registers, default_registers, sizeof registers);
    for (std::size_t i = 0; i < image.palette.size(); ++i) {
        const int v = ega_colour_of(image.palette[i]);
        if (v < 0) {
            char rgb[16];
            std::snprintf(rgb, sizeof rgb, "#%06X", static_cast<unsigned>(image.palette[i]));
            return file_error(shown + ": palette entry " + std::to_string(i) + " is " + rgb +
                              ", not one of the 64 EGA colours (channels 00, 55, AA, FF)");
        }
        registers[i] = static_cast<std::uint8_t>(v);
    }
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        if (image.pixels[i] >= image.palette.size()) {
            const std::size_t w = static_cast<std::size_t>(image.width);
            return file_error(shown + ": pixel (" + std::to_string(i % w) + ", " + std::to_string(i / w) +
                              ") has index " + std::to_string(image.pixels[i]) + ", past the palette's " +
                              std::to_string(image.palette.size()) + " entries");
        }
    }
    std::vector<std::uint8_t> bytes;
    error = make_picture_file(image.pixels.data(), image.width, image.height, registers, bytes);
    if (!error.empty()) return file_error(shown + ": " + error);
    if (error = write_whole_file(out, bytes); !error.empty()) return file_error(error);
    const int stored = stored_picture_height(image.width, image.height);
    // On standard error when the picture itself went to standard output.
    if (stored != image.height)
        std::fprintf(same_output(out, "/dev/stdout") ? stderr : stdout,
                     "%s: %d x %d pixels need more than 65535 bytes as one block; written as five strips of %d "
                     "rows, rows %d-%d colour 0\n",
                     terminal_safe(out).c_str(), image.width, image.height, stored, image.height, stored - 1);
    return status_done;
}

// Runs the command that args name.
int run(const std::vector<std::string>& args) {
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(short_usage, stdout);
        std::fputs(help, stdout);
        return status_done;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("zelpic %s\n", ZELMOR_VERSION);
        return status_done;
    }
    if (args.empty()) return usage_error("no command given");
    const std::string& command = args[0];
    if (command == "info") {
        if (args.size() != 2) return usage_error("info takes one FILE");
        return info(args[1]);
    }
    if (command == "topng") {
        if (args.size() != 3) return usage_error("topng takes FILE and OUT.png");
        if (is_same_file(args[1], args[2]))
            return usage_error(terminal_safe(args[2]) + " is FILE itself: name another file for OUT.png");
        return topng(args[1], args[2]);
    }
    if (command == "frompng") {
        if (args.size() != 3) return usage_error("frompng takes IN.png and OUT.bgi");
        if (is_same_file(args[1], args[2]))
            return usage_error(terminal_safe(args[2]) + " is IN.png itself: name another file for OUT.bgi");
        return frompng(args[1], args[2]);
    }
    return usage_error("unknown command '" + terminal_safe(command) + "'");
}

}  // namespace

int main(int argc, char** argv) {
    // What the commands print is checked as standard output is closed.
    return end_standard_output("zelpic", run(std::vector<std::string>(argv + 1, argv + argc)), status_bad_file);
}
