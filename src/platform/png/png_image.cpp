// Indexed PNG reading and writing with libpng's core API.
#include "png_image.hpp"

#include <unistd.h>

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/files.hpp"
#include "platform/graphics/screen.hpp"

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void on_png_error(png_structp png, png_const_charp message) {
    auto* error = static_cast<std::string*>(png_get_error_ptr(png));
    if (error) *error = message;
    png_longjmp(png, 1);
}
void on_png_warning(png_structp, png_const_charp) {}

// libpng's writes go to the output file; one that fails ends the write
// with that file's own error.
void write_to_output(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<OutputFile*>(png_get_io_ptr(png));
    const bool written = out->write(data, length).empty();
    if (!written) png_error(png, "write failed");
}
void flush_nothing(png_structp) {}

// The libpng calls of a write, apart so that setjmp sees only plain locals.
bool write_png_file(OutputFile* out, const IndexedImage& image, png_color* colours, png_bytep* rows,
                    std::string* error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, error, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        *error = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, write_to_output, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, static_cast<int>(image.palette.size()));
    png_set_rows(png, info, rows);
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The libpng calls of a read, apart so that setjmp sees only plain locals.
bool read_png_file(std::FILE* file, IndexedImage* image, std::string* error, int max_width, int max_height) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, error, on_png_error, on_png_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *error = "out of memory";
        return false;
    }
    // Set after setjmp and read after a longjmp back to it: volatile, so the
    // cleanup sees the table that was taken, not a value kept in a register.
    png_bytep* volatile rows = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(rows);
        // libpng's own words ("Read Error", "IDAT: CRC error") name no file
        // fault a player knows: they follow what it means.
        if (*error != "out of memory")
            *error =
                error->empty() ? "damaged or cut-short PNG file" : "damaged or cut-short PNG file (" + *error + ")";
        return false;
    }
    png_init_io(png, file);
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, largest_png_side, largest_png_side);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    // Refused from its header, before memory for its rows is taken.
    if (width > static_cast<png_uint_32>(max_width) || height > static_cast<png_uint_32>(max_height)) {
        png_destroy_read_struct(&png, &info, nullptr);
        image->width = static_cast<int>(width);
        image->height = static_cast<int>(height);
        image->pixels.clear();
        *error = "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
                 std::to_string(max_width) + " x " + std::to_string(max_height) + " taken";
        return false;
    }
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = "not an indexed (palette) PNG";
        return false;
    }
    png_set_packing(png);  // 1, 2 and 4-bit indices become one byte each
    png_read_update_info(png, info);
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    image->width = static_cast<int>(width);
    image->height = static_cast<int>(height);
    image->palette.clear();
    for (int i = 0; i < count; ++i)
        image->palette.push_back(static_cast<std::uint32_t>(colours[i].red) << 16 |
                                 static_cast<std::uint32_t>(colours[i].green) << 8 | colours[i].blue);
    image->pixels.assign(static_cast<std::size_t>(width) * height, 0);
    rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * (height ? height : 1)));
    if (!rows) png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = image->pixels.data() + static_cast<std::size_t>(y) * width;
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    return true;
}

}  // namespace

std::string write_indexed_png(const std::string& path, const IndexedImage& image) {
    OutputFile out;
    if (std::string error = out.open(path); !error.empty()) return error;
    if (std::string error = write_indexed_png(out, image); !error.empty()) return error;
    return out.replace();
}

std::string write_indexed_png(OutputFile& out, const IndexedImage& image) {
    if (image.width <= 0 || image.height <= 0 || image.palette.empty() || image.palette.size() > 256 ||
        image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height)) {
        out.abandon();
        return "not a valid indexed image";
    }
    std::vector<png_color> colours(image.palette.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        colours[i].red = static_cast<png_byte>(image.palette[i] >> 16);
        colours[i].green = static_cast<png_byte>(image.palette[i] >> 8);
        colours[i].blue = static_cast<png_byte>(image.palette[i]);
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(
            image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width));
    if (std::string error; !write_png_file(&out, image, colours.data(), rows.data(), &error)) {
        // The output's own failure says why in the system's words.
        if (!out.error().empty()) return out.error();
        out.abandon();
        return "cannot write " + out.path() + ": " + error;
    }
    return {};
}

std::string read_indexed_png(const std::string& path, IndexedImage& image, int max_width, int max_height) {
    // Only a regular file, opened without waiting: a FIFO or a device is
    // refused before anything could block on it.
    long long length = 0;
    bool not_regular = false;
    const int descriptor = open_regular_file(path.c_str(), length, not_regular);
    if (not_regular) return path + ": is not a regular file";
    if (descriptor < 0) return "cannot open " + path + ": " + std::strerror(errno);
    File file(fdopen(descriptor, "rb"));
    if (!file) {
        close(descriptor);
        return "cannot open " + path + ": " + std::strerror(errno);
    }
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return path + " is not a PNG file";
    if (std::string error; !read_png_file(file.get(), &image, &error, max_width, max_height))
        return path + ": " + error;
    return {};
}

IndexedImage screen_image(int width, int height) {
    IndexedImage image;
    image.width = width < 0 ? 0 : width > screen_width ? screen_width : width;
    image.height = height < 0 ? 0 : height > screen_height ? screen_height : height;
    image.pixels.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        image.pixels.insert(image.pixels.end(), &screen.pixels[y][0], &screen.pixels[y][0] + image.width);
    for (int i = 0; i < 16; ++i) image.palette.push_back(ega_rgb(screen.registers[i]));
    return image;
}

IndexedImage screen_image() { return screen_image(screen_width, screen_height); }
