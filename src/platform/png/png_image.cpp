// Indexed PNG reading and writing with libpng's core API.
#include "png_image.hpp"

#include <unistd.h>

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/graphics/screen.hpp"
#include "platform/regular_file.hpp"
#include "platform/terminal_safe.hpp"

namespace zelmor {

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

// A PNG's 32-bit big-endian number at bytes.
png_uint_32 be32_at(const unsigned char* bytes) {
    return static_cast<png_uint_32>(bytes[0]) << 24 | static_cast<png_uint_32>(bytes[1]) << 16 |
           static_cast<png_uint_32>(bytes[2]) << 8 | bytes[3];
}

// The width and height that the header chunk following a PNG's signature
// gives, read from the file at its place: false, and nothing given, when
// that chunk is no IHDR of its length with its CRC right, or when a side
// is 0 or more than a PNG may give. The file is left where it was.
bool header_size(std::FILE* file, png_uint_32& width, png_uint_32& height) {
    const long at = std::ftell(file);
    unsigned char chunk[4 + 4 + 13 + 4];  // length, type, data, CRC
    const bool read = at >= 0 && std::fread(chunk, 1, sizeof chunk, file) == sizeof chunk;
    if (at < 0 || std::fseek(file, at, SEEK_SET) != 0 || !read) return false;
    const auto be32 = [&](int i) { return be32_at(chunk + i); };
    if (be32(0) != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0) return false;
    if (crc32(crc32(0, nullptr, 0), chunk + 4, 4 + 13) != be32(21)) return false;
    width = be32(8);
    height = be32(12);
    return width > 0 && height > 0 && width <= PNG_UINT_31_MAX && height <= PNG_UINT_31_MAX;
}

// What is wrong with the PNG's tRNS chunk, its transparency, or an empty
// text: one whose CRC is wrong, a second one, one after the image data, or
// in an indexed PNG one before the palette or of no entry or more entries
// than the palette has. libpng drops such a chunk with a warning and reads
// the file as if it had none, which would make a transparent pixel opaque.
// (In a PNG of another kind a tRNS of the wrong length is dropped too; such
// a PNG is refused either way.) The chunks are read from the file's place,
// just after the signature, which is left where it was; a file that ends
// or is damaged elsewhere is left to libpng to name.
ErrorText trns_fault(std::FILE* file) {
    const long at = std::ftell(file);
    if (at < 0) return {};
    const std::string chunk = "its tRNS chunk (transparency)";
    std::string fault;
    int colour_type = -1;
    long palette_entries = -1;  // none until the palette's chunk
    bool image_data = false;
    bool seen = false;
    unsigned char head[8];        // length, type
    unsigned char data[256 + 4];  // the data of a chunk read, and its CRC
    while (fault.empty() && std::fread(head, 1, sizeof head, file) == sizeof head) {
        const png_uint_32 length = be32_at(head);
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        if (length > PNG_UINT_31_MAX || type == "IEND") break;
        if (type == "PLTE") palette_entries = static_cast<long>(length / 3);
        if (type == "IDAT") image_data = true;
        // Only the header's data and a tRNS chunk of at most the 256
        // entries of the largest palette are read; the rest is passed by.
        const bool read = (type == "IHDR" && length == 13) || (type == "tRNS" && length <= 256);
        if (read ? std::fread(data, 1, length + 4, file) != length + 4
                 : std::fseek(file, static_cast<long>(length) + 4, SEEK_CUR) != 0)
            break;
        if (type == "IHDR" && read) colour_type = data[9];
        if (type != "tRNS") continue;
        if (read && crc32(crc32(crc32(0, nullptr, 0), head + 4, 4), data, length) != be32_at(data + length))
            fault = "damaged PNG file: the CRC of " + chunk + " is wrong";
        else if (seen)
            fault = "has two tRNS chunks (transparency); a PNG holds at most one";
        else if (image_data)
            fault = chunk + " comes after the image data, where it is not read; it belongs before it";
        else if (colour_type == PNG_COLOR_TYPE_PALETTE && palette_entries < 0)
            fault = chunk + " comes before the palette, which it belongs after";
        else if (colour_type == PNG_COLOR_TYPE_PALETTE && length == 0)
            fault = chunk + " holds no entry";
        else if (colour_type == PNG_COLOR_TYPE_PALETTE && length > static_cast<png_uint_32>(palette_entries))
            fault = chunk + " holds " + std::to_string(length) + " entries, more than the palette's " +
                    std::to_string(palette_entries);
        seen = true;
    }
    if (std::fseek(file, at, SEEK_SET) != 0) return std::string("cannot be read: ") + std::strerror(errno);
    return fault;
}

// Whether a 16-bit or 8-bit sample, big-endian as libpng gives it, is all
// ones: a fully opaque alpha.
bool opaque(const png_byte* alpha, int bit_depth) { return alpha[0] == 0xFF && (bit_depth != 16 || alpha[1] == 0xFF); }

// The text for a PNG refused for its first pixel in reading order that is
// not fully opaque.
std::string transparent_text(png_uint_32 x, png_uint_32 y) {
    return "has transparent pixels, the first at (" + std::to_string(x) + ", " + std::to_string(y) +
           "); a picture has none";
}

// Whether a PNG that is no indexed one, its header read, has a pixel that
// is not fully opaque, and the first such in reading order: where an alpha
// channel or a colour key (tRNS) could make one, its rows are looked
// through one at a time in row, held by the caller for libpng's errors;
// each pixel is seen once, in its own pass of an interlaced image.
bool first_transparent(png_structp png, png_infop info, png_bytep volatile& row, png_uint_32& first_x,
                       png_uint_32& first_y) {
    if (!(png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
        return false;
    png_set_expand(png);  // a colour key becomes an alpha channel; fewer than 8 bits become 8
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (!(png_get_color_type(png, info) & PNG_COLOR_MASK_ALPHA)) return false;
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int bit_depth = png_get_bit_depth(png, info);
    const std::size_t sample = static_cast<std::size_t>(bit_depth / 8);
    const std::size_t step = static_cast<std::size_t>(png_get_channels(png, info)) * sample;
    const std::size_t bytes = png_get_rowbytes(png, info);
    row = static_cast<png_bytep>(std::malloc(bytes));
    if (!row) png_error(png, "out of memory");
    bool found = false;
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y) {
            // A pass writes only its own pixels into the row: the others
            // stay opaque.
            std::memset(row, 0xFF, bytes);
            png_read_row(png, row, nullptr);
            for (png_uint_32 x = 0; x < width; ++x)
                if (!opaque(row + x * step + step - sample, bit_depth) &&
                    (!found || y < first_y || (y == first_y && x < first_x))) {
                    found = true;
                    first_x = x;
                    first_y = y;
                }
        }
    return found;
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
    // cleanup sees the table (or the row of first_transparent) that was
    // taken, not a value kept in a register.
    png_bytep* volatile rows = nullptr;
    png_bytep volatile row = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(rows);
        std::free(row);
        // libpng's own words ("Read Error", "IDAT: CRC error") name no file
        // fault a player knows: they follow what it means.
        if (*error != "out of memory")
            *error =
                error->empty() ? "damaged or cut-short PNG file" : "damaged or cut-short PNG file (" + *error + ")";
        return false;
    }
    // Refused from its header, before libpng takes it or memory for its
    // rows is taken. This comes before libpng's own limit on a side, which
    // would call a valid PNG over it damaged: that limit stays only as the
    // guard of what libpng allocates, and no file that passes here meets it.
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    if (header_size(file, width, height) &&
        (width > static_cast<png_uint_32>(max_width) || height > static_cast<png_uint_32>(max_height))) {
        png_destroy_read_struct(&png, &info, nullptr);
        image->width = static_cast<int>(width);  // at most 2^31 - 1, as header_size holds it
        image->height = static_cast<int>(height);
        image->pixels.clear();
        *error = "is " + std::to_string(width) + " x " + std::to_string(height) + " pixels, more than the " +
                 std::to_string(max_width) + " x " + std::to_string(max_height) + " taken";
        return false;
    }
    if (std::string fault = trns_fault(file); !fault.empty()) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = fault;
        return false;
    }
    png_init_io(png, file);
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, largest_png_side, largest_png_side);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE) {
        // Transparency is said first: an indexed image cannot hold it either.
        png_uint_32 x = 0;
        png_uint_32 y = 0;
        if (first_transparent(png, info, row, x, y)) {
            png_destroy_read_struct(&png, &info, nullptr);
            std::free(row);
            *error = transparent_text(x, y);
            return false;
        }
        std::free(row);
        row = nullptr;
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
    // The entries that a tRNS chunk makes less than opaque refuse the image
    // only where a pixel takes one.
    png_bytep alpha = nullptr;
    int alpha_count = 0;
    if (png_get_tRNS(png, info, &alpha, &alpha_count, nullptr) & PNG_INFO_tRNS)
        for (std::size_t i = 0; i < image->pixels.size(); ++i) {
            const std::uint8_t index = image->pixels[i];
            if (index < alpha_count && alpha[index] < 255) {
                png_destroy_read_struct(&png, &info, nullptr);
                std::free(rows);
                *error = transparent_text(static_cast<png_uint_32>(i % width), static_cast<png_uint_32>(i / width));
                return false;
            }
        }
    png_destroy_read_struct(&png, &info, nullptr);
    std::free(rows);
    return true;
}

}  // namespace

ErrorText write_indexed_png(const std::string& path, const IndexedImage& image) {
    OutputFile out;
    if (std::string error = out.open(path); !error.empty()) return error;
    if (std::string error = write_indexed_png(out, image); !error.empty()) return error;
    return out.replace();
}

ErrorText write_indexed_png(OutputFile& out, const IndexedImage& image) {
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
        return "cannot write " + terminal_safe(out.path()) + ": " + error;
    }
    return {};
}

ErrorText read_indexed_png(const std::string& path, IndexedImage& image, int max_width, int max_height) {
    // Only a regular file, opened without waiting: a FIFO or a device is
    // refused before anything could block on it.
    long long length = 0;
    bool not_regular = false;
    const int descriptor = open_regular_file(path.c_str(), length, not_regular);
    const std::string shown = terminal_safe(path);
    if (not_regular) return shown + ": is not a regular file";
    if (descriptor < 0) return "cannot open " + shown + ": " + std::strerror(errno);
    File file(fdopen(descriptor, "rb"));
    if (!file) {
        close(descriptor);
        return "cannot open " + shown + ": " + std::strerror(errno);
    }
    unsigned char signature[8];
    if (std::fread(signature, 1, 8, file.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
        return shown + " is not a PNG file";
    // No PNG over libpng's own limit on a side gets that far: it is refused
    // by its size, as any other too large.
    if (max_width > largest_png_side) max_width = largest_png_side;
    if (max_height > largest_png_side) max_height = largest_png_side;
    if (std::string error; !read_png_file(file.get(), &image, &error, max_width, max_height))
        return shown + ": " + error;
    return {};
}

IndexedImage screen_image(const Screen& from, int width, int height) {
    IndexedImage image;
    image.width = width < 0 ? 0 : width > screen_width ? screen_width : width;
    image.height = height < 0 ? 0 : height > screen_height ? screen_height : height;
    image.pixels.reserve(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        image.pixels.insert(image.pixels.end(), &from.pixels[y][0], &from.pixels[y][0] + image.width);
    for (int i = 0; i < 16; ++i) image.palette.push_back(ega_rgb(from.registers[i]));
    return image;
}

IndexedImage screen_image(int width, int height) { return screen_image(screen, width, height); }

IndexedImage screen_image() { return screen_image(screen_width, screen_height); }

}  // namespace zelmor
