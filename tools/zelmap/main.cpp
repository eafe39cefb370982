// zelmap: draws the map of Zelmor Land from its source into the game's
// picture file "zelpic.bgi" and a PNG preview of the same picture. Both
// are replaced only once both are written whole, and both or neither
// (output_file.hpp).
#include <cstdio>
#include <string>

#include "layout.hpp"
#include "map_source.hpp"
#include "picture/writer.hpp"
#include "platform/output/output_file.hpp"
#include "platform/output/standard_output.hpp"
#include "platform/png/png_image.hpp"
#include "platform/terminal_safe.hpp"
#include "render.hpp"

using zelmor::end_standard_output;
using zelmor::ErrorText;
using zelmor::IndexedImage;
using zelmor::OutputFile;
using zelmor::replace_together;
using zelmor::same_output;
using zelmor::terminal_safe;
using zelmor::write_indexed_png;

namespace {

constexpr int status_done = 0;   // both files written, or --help or --version printed
constexpr int status_bad = 1;    // a bad source, an output or standard output that cannot be written
constexpr int status_usage = 2;  // wrong usage

const char* const usage =
    "usage: zelmap SOURCE OUT.bgi [PREVIEW.png]\n"
    "       zelmap --help | --version\n"
    "Draws the map described in SOURCE (see docs/map.md) and writes it as a\n"
    "picture file OUT.bgi for the game, and as an indexed PNG PREVIEW.png.\n"
    "Exit status: 0 done, 1 a bad source or an output that cannot be written,\n"
    "2 wrong usage.\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "zelmap: %s\n", message.c_str());
    return status_bad;
}

// Writes the picture file's bytes and the preview (when named): both are
// put in place, or neither (output_file.hpp).
ErrorText write_outputs(const std::string& picture_path, const std::vector<std::uint8_t>& bytes,
                        const std::string& preview_path, const IndexedImage& image) {
    const bool with_preview = !preview_path.empty();
    OutputFile picture, preview;
    ErrorText error = picture.open(picture_path);
    if (error.empty() && with_preview) error = preview.open(preview_path);
    if (error.empty()) error = picture.write(bytes.data(), bytes.size());
    if (error.empty() && with_preview) error = write_indexed_png(preview, image);
    if (error.empty()) error = with_preview ? replace_together({&picture, &preview}) : picture.replace();
    return error;
}

// Runs zelmap with its arguments.
int run(int argc, char** argv) {
    if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
        std::fputs(usage, stdout);
        return status_done;
    }
    if (argc == 2 && std::string(argv[1]) == "--version") {
        std::printf("zelmap %s\n", ZELMOR_VERSION);
        return status_done;
    }
    if (argc < 3 || argc > 4) {
        std::fputs(usage, stderr);
        return status_usage;
    }
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] == '-' || argv[i][0] == '\0') {
            std::fprintf(stderr, "zelmap: '%s' is no file name\n%s", terminal_safe(argv[i]).c_str(), usage);
            return status_usage;
        }
    const std::string source = argv[1], picture_path = argv[2], preview_path = argc == 4 ? argv[3] : "";
    // An output named as the source, or the preview as the picture, would
    // be written over what the other holds: told by what the names lead
    // to, a file not there yet included.
    const struct {
        const std::string& output;
        const std::string& over;
        const char *output_role, *over_role;
    } pairs[] = {{picture_path, source, "OUT.bgi", "SOURCE"},
                 {preview_path, source, "PREVIEW.png", "SOURCE"},
                 {preview_path, picture_path, "PREVIEW.png", "OUT.bgi"}};
    for (const auto& pair : pairs)
        if (!pair.output.empty() && same_output(pair.over, pair.output)) {
            std::fprintf(stderr, "zelmap: %s is %s itself: name another file for %s\n",
                         terminal_safe(pair.output).c_str(), pair.over_role, pair.output_role);
            return status_usage;
        }

    zelmap::MapSource map;
    ErrorText error = zelmap::read_map_file(source, map);
    if (!error.empty()) return fail(error);

    const zelmap::Layout layout = zelmap::lay_out(map);
    if (error = zelmap::outside_picture(map, layout, terminal_safe(source)); !error.empty()) return fail(error);
    const auto canvas = zelmap::blank_canvas();
    zelmap::draw_map(map, layout, *canvas);
    const IndexedImage image = zelmap::map_image(map, *canvas);

    const auto registers = map.registers();
    std::vector<std::uint8_t> bytes;
    error = make_picture_file(image.pixels.data(), image.width, image.height, registers.data(), bytes);
    if (!error.empty()) return fail(terminal_safe(picture_path) + ": " + error);
    if (error = write_outputs(picture_path, bytes, preview_path, image); !error.empty()) return fail(error);
    return status_done;
}

}  // namespace

int main(int argc, char** argv) { return end_standard_output("zelmap", run(argc, argv), status_bad); }
