// The picture's fit and the sharp scaling of the screen into it.
#include "scaler.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZELMOR_SCALER_SSSE3 1
#endif

namespace zelmor {

namespace {

PictureScaler::VectorCode vector_code_allowed = PictureScaler::VectorCode::widest;

#ifdef ZELMOR_SCALER_SSSE3
bool have_ssse3() {
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
bool have_avx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}

// A whole source row at factor 1 or 2 with SSSE3: sixteen indices at a
// time look up each byte of their pixels in the palette's byte tables
// (one shuffle each), and the four byte vectors are interleaved into
// sixteen pixels. The vector rows stay for the presents of the whole
// screen (the title, the instructions, the map), where the plain code's
// conversion alone would be a large part of the present's floor;
// bench/run.sh shows both (BM_scale_rows and BM_scale_rows_plain) to
// weigh them again.
__attribute__((target("ssse3"))) void ssse3_row(const std::uint8_t* source, const std::uint8_t (*bytes)[16], int factor,
                                                std::uint32_t* out) {
    const __m128i table0 = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes[0]));
    const __m128i table1 = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes[1]));
    const __m128i table2 = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes[2]));
    const __m128i table3 = _mm_load_si128(reinterpret_cast<const __m128i*>(bytes[3]));
    const __m128i low_nibble = _mm_set1_epi8(15);
    auto* to = reinterpret_cast<__m128i*>(out);
    for (int s = 0; s < screen_width; s += 16) {
        const __m128i index = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source + s)), low_nibble);
        const __m128i b0 = _mm_shuffle_epi8(table0, index), b1 = _mm_shuffle_epi8(table1, index);
        const __m128i b2 = _mm_shuffle_epi8(table2, index), b3 = _mm_shuffle_epi8(table3, index);
        const __m128i low01 = _mm_unpacklo_epi8(b0, b1), high01 = _mm_unpackhi_epi8(b0, b1);
        const __m128i low23 = _mm_unpacklo_epi8(b2, b3), high23 = _mm_unpackhi_epi8(b2, b3);
        const __m128i pixels[4] = {_mm_unpacklo_epi16(low01, low23), _mm_unpackhi_epi16(low01, low23),
                                   _mm_unpacklo_epi16(high01, high23), _mm_unpackhi_epi16(high01, high23)};
        for (const __m128i& four : pixels) {
            if (factor == 1) {
                _mm_storeu_si128(to++, four);
            } else {
                _mm_storeu_si128(to++, _mm_unpacklo_epi32(four, four));
                _mm_storeu_si128(to++, _mm_unpackhi_epi32(four, four));
            }
        }
    }
}

// The same with AVX2, 32 indices at a time: each half of a register looks
// up and interleaves as the SSSE3 code does, and the halves' four-pixel
// groups are put back in the row's order before they are stored.
__attribute__((target("avx2"))) void avx2_row(const std::uint8_t* source, const std::uint8_t (*bytes)[16], int factor,
                                              std::uint32_t* out) {
    const __m256i table0 = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes[0])));
    const __m256i table1 = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes[1])));
    const __m256i table2 = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes[2])));
    const __m256i table3 = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes[3])));
    const __m256i low_nibble = _mm256_set1_epi8(15);
    const __m256i first_four = _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3);
    const __m256i last_four = _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7);
    auto* to = reinterpret_cast<__m256i*>(out);
    for (int s = 0; s < screen_width; s += 32) {
        const __m256i index =
            _mm256_and_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + s)), low_nibble);
        const __m256i b0 = _mm256_shuffle_epi8(table0, index), b1 = _mm256_shuffle_epi8(table1, index);
        const __m256i b2 = _mm256_shuffle_epi8(table2, index), b3 = _mm256_shuffle_epi8(table3, index);
        const __m256i low01 = _mm256_unpacklo_epi8(b0, b1), high01 = _mm256_unpackhi_epi8(b0, b1);
        const __m256i low23 = _mm256_unpacklo_epi8(b2, b3), high23 = _mm256_unpackhi_epi8(b2, b3);
        // Pixels 0-3 and 16-19, 4-7 and 20-23, 8-11 and 24-27, 12-15 and 28-31.
        const __m256i p0 = _mm256_unpacklo_epi16(low01, low23), p1 = _mm256_unpackhi_epi16(low01, low23);
        const __m256i p2 = _mm256_unpacklo_epi16(high01, high23), p3 = _mm256_unpackhi_epi16(high01, high23);
        const __m256i eights[4] = {_mm256_permute2x128_si256(p0, p1, 0x20), _mm256_permute2x128_si256(p2, p3, 0x20),
                                   _mm256_permute2x128_si256(p0, p1, 0x31), _mm256_permute2x128_si256(p2, p3, 0x31)};
        for (const __m256i& eight : eights) {
            if (factor == 1) {
                _mm256_storeu_si256(to++, eight);
            } else {
                _mm256_storeu_si256(to++, _mm256_permutevar8x32_epi32(eight, first_four));
                _mm256_storeu_si256(to++, _mm256_permutevar8x32_epi32(eight, last_four));
            }
        }
    }
}
#endif

std::uint32_t* row_at(std::uint32_t* out, std::ptrdiff_t pitch, int y) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::uint8_t*>(out) + pitch * y);
}

}  // namespace

PictureRect fit_picture(int width, int height) {
    if (width <= 0 || height <= 0) return {};
    const int factor = std::min(width / screen_width, height / screen_height);
    int w = 0, h = 0;
    if (factor >= 1 && 100LL * screen_height * factor >= 85LL * height) {
        w = screen_width * factor;
        h = screen_height * factor;
    } else if (3LL * width >= 4LL * height) {
        h = height;  // as tall as the output; the width rounded down
        w = static_cast<int>(4LL * height / 3);
    } else {
        w = width;
        h = static_cast<int>(3LL * width / 4);
    }
    return {(width - w) / 2, (height - h) / 2, w, h};
}

// Output pixel o covers the source stretch [o * S / O, (o + 1) * S / O);
// counted in units of 1 / O of a source pixel that is [o * S, o * S + S),
// and source pixel s is [s * O, s * O + O). Each share is the overlap in
// those units, so a span's shares add up to S.
PictureScaler::Axis PictureScaler::make_axis(int source_length, int output_length) {
    Axis axis;
    const long long s_len = source_length, o_len = output_length;
    axis.spans.resize(static_cast<std::size_t>(output_length));
    axis.first_output.assign(static_cast<std::size_t>(source_length), output_length);
    axis.last_output.assign(static_cast<std::size_t>(source_length), 0);
    for (int o = 0; o < output_length; ++o) {
        const long long begin = o * s_len, end = begin + s_len;
        const int first = static_cast<int>(begin / o_len);
        const int last = static_cast<int>((end - 1) / o_len);
        Span& span = axis.spans[static_cast<std::size_t>(o)];
        span.first = static_cast<std::int16_t>(first);
        span.count = static_cast<std::int16_t>(last - first + 1);
        span.share_at = static_cast<std::int32_t>(axis.share_of.size());
        for (int s = first; s <= last; ++s) {
            const long long overlap = std::min(end, (s + 1) * o_len) - std::max(begin, s * o_len);
            axis.share_of.push_back(static_cast<std::uint16_t>(overlap));
            auto& first_o = axis.first_output[static_cast<std::size_t>(s)];
            auto& last_o = axis.last_output[static_cast<std::size_t>(s)];
            first_o = std::min(first_o, o);
            last_o = std::max(last_o, o + 1);
        }
    }
    // Enlarged: every output pixel lies in one source pixel or across the
    // edge of two neighbours, so the axis can be walked by source pixel.
    constexpr std::size_t most_kinds = 32;
    axis.walkable = output_length >= source_length;
    axis.pure_run.assign(static_cast<std::size_t>(source_length), 0);
    axis.seam_after.assign(static_cast<std::size_t>(source_length), -1);
    axis.kind_of.assign(static_cast<std::size_t>(output_length), -1);
    for (int o = 0; o < output_length && axis.walkable; ++o) {
        const Span& span = axis.spans[static_cast<std::size_t>(o)];
        if (span.count == 1) {
            ++axis.pure_run[static_cast<std::size_t>(span.first)];
            continue;
        }
        const std::uint16_t share = axis.share_of[static_cast<std::size_t>(span.share_at)];
        auto kind = std::find(axis.kinds.begin(), axis.kinds.end(), share);
        if (kind == axis.kinds.end()) {
            if (axis.kinds.size() == most_kinds) {
                axis.walkable = false;
                break;
            }
            kind = axis.kinds.insert(kind, share);
        }
        const auto k = static_cast<std::int8_t>(kind - axis.kinds.begin());
        axis.seam_after[static_cast<std::size_t>(span.first)] = k;
        axis.kind_of[static_cast<std::size_t>(o)] = k;
    }
    return axis;
}

PictureScaler::PictureScaler(PictureRect picture, PixelLayout layout) : picture_(picture), layout_(layout) {
    if (picture_.w <= 0 || picture_.h <= 0) {
        picture_ = {};
        return;
    }
    if (picture_.w % screen_width == 0 && picture_.h % screen_height == 0 &&
        picture_.w / screen_width == picture_.h / screen_height)
        factor_ = picture_.w / screen_width;
    across_ = make_axis(screen_width, picture_.w);
    down_ = make_axis(screen_height, picture_.h);
    set_palette(default_registers);
}

void PictureScaler::set_palette(const std::uint8_t registers[16]) {
    for (int i = 0; i < 16; ++i) {
        const std::uint32_t rgb = ega_rgb(registers[i]);
        channels_[i][0] = static_cast<std::uint8_t>(rgb >> 16);
        channels_[i][1] = static_cast<std::uint8_t>(rgb >> 8);
        channels_[i][2] = static_cast<std::uint8_t>(rgb);
        colours_[i] = static_cast<std::uint32_t>(channels_[i][0]) << layout_.red_shift |
                      static_cast<std::uint32_t>(channels_[i][1]) << layout_.green_shift |
                      static_cast<std::uint32_t>(channels_[i][2]) << layout_.blue_shift | layout_.opaque;
    }
    for (int i = 0; i < 16; ++i) {
        std::uint8_t in_memory[4];
        std::memcpy(in_memory, &colours_[i], sizeof in_memory);
        for (int k = 0; k < 4; ++k) pixel_bytes_[k][i] = in_memory[k];
    }
    // Two pixels side by side in one 64-bit store: the left one at the
    // lower address.
    for (int left = 0; left < 16; ++left)
        for (int right = 0; right < 16; ++right) {
            const std::uint64_t l = colours_[left], r = colours_[right];
            pairs_[left | right << 4] = std::endian::native == std::endian::little ? (l | r << 32) : (l << 32 | r);
        }
    if (factor_ || !across_.walkable || !down_.walkable) return;
    // The seams' colours, rounded as mix_row rounds the same shares.
    auto pack = [&](const unsigned c[3]) {
        return c[0] << layout_.red_shift | c[1] << layout_.green_shift | c[2] << layout_.blue_shift | layout_.opaque;
    };
    across_mix_.resize(across_.kinds.size() * 256);
    across_sums_.resize(across_.kinds.size() * 256 * 3);
    down_mix_.resize(down_.kinds.size() * 256);
    for (std::size_t k = 0; k < across_.kinds.size(); ++k) {
        const unsigned share = across_.kinds[k];
        for (int pair = 0; pair < 256; ++pair) {
            unsigned mixed[3];
            for (int c = 0; c < 3; ++c) {
                const unsigned sum = share * channels_[pair & 15][c] + (screen_width - share) * channels_[pair >> 4][c];
                across_sums_[(k * 256 + static_cast<std::size_t>(pair)) * 3 + static_cast<std::size_t>(c)] = sum;
                mixed[c] = (sum + screen_width / 2) / screen_width;
            }
            across_mix_[k * 256 + static_cast<std::size_t>(pair)] = pack(mixed);
        }
    }
    for (std::size_t k = 0; k < down_.kinds.size(); ++k) {
        const unsigned share = down_.kinds[k];
        for (int pair = 0; pair < 256; ++pair) {
            unsigned mixed[3];
            for (int c = 0; c < 3; ++c)
                mixed[c] = (share * channels_[pair & 15][c] + (screen_height - share) * channels_[pair >> 4][c] +
                            screen_height / 2) /
                           screen_height;
            down_mix_[k * 256 + static_cast<std::size_t>(pair)] = pack(mixed);
        }
    }
}

// One source row of a walkable picture: each source pixel's colour over
// its whole columns, then the seam with its right neighbour from the table.
// (Everything read is held in locals first: the stores through out may
// alias any byte table, which would make the compiler read them again.)
void PictureScaler::walk_row(const std::uint8_t* source, std::uint32_t* out) const {
    const std::uint16_t* const run = across_.pure_run.data();
    const std::int8_t* const seam = across_.seam_after.data();
    const std::uint32_t* const mix = across_mix_.data();
    const std::uint32_t* const colours = colours_;
    unsigned next = source[0] & 15u;
    for (int s = 0; s < screen_width; ++s) {
        const unsigned here = next;
        next = s + 1 < screen_width ? source[s + 1] & 15u : 0;
        const int kind = seam[s];
        const unsigned n = run[s];
        const std::uint32_t c = colours[here];
        for (unsigned i = 0; i < n; ++i) out[i] = c;
        out += n;
        if (kind >= 0) *out++ = mix[static_cast<unsigned>(kind) * 256 + (here | next << 4)];
    }
}

// A seam row of a walkable picture between two source rows: whole columns
// mix the two pixels above each other; a corner mixes four, from the seam
// columns' sums of both rows, rounded once.
void PictureScaler::walk_seam_row(const std::uint8_t* upper, const std::uint8_t* lower, int kind,
                                  std::uint32_t* out) const {
    const std::uint16_t* const run = across_.pure_run.data();
    const std::int8_t* const seam = across_.seam_after.data();
    const std::uint32_t* const mix = down_mix_.data() + static_cast<std::size_t>(kind) * 256;
    const std::uint32_t* const sums = across_sums_.data();
    const unsigned up_share = down_.kinds[static_cast<std::size_t>(kind)];
    const unsigned low_share = screen_height - up_share;
    // Each channel placed by a multiplication, which pipelines better than a
    // shift by a count held in a register.
    const std::uint32_t red = 1u << layout_.red_shift, green = 1u << layout_.green_shift,
                        blue = 1u << layout_.blue_shift;
    const std::uint32_t opaque = layout_.opaque;
    constexpr unsigned whole = screen_width * screen_height;
    unsigned next_a = upper[0] & 15u, next_b = lower[0] & 15u;
    for (int s = 0; s < screen_width; ++s) {
        const unsigned a = next_a, b = next_b;
        next_a = s + 1 < screen_width ? upper[s + 1] & 15u : 0;
        next_b = s + 1 < screen_width ? lower[s + 1] & 15u : 0;
        const int across_kind = seam[s];
        const unsigned n = run[s];
        const std::uint32_t c = mix[a | b << 4];
        for (unsigned i = 0; i < n; ++i) out[i] = c;
        out += n;
        if (across_kind < 0) continue;
        if (a == next_a && b == next_b) {
            // Equal pixels across: the corner is the mix down of one column.
            *out++ = c;
            continue;
        }
        const std::size_t k = static_cast<std::size_t>(across_kind) * 256;
        const std::uint32_t* top = sums + (k + (a | next_a << 4)) * 3;
        const std::uint32_t* bottom = sums + (k + (b | next_b << 4)) * 3;
        const unsigned r = (up_share * top[0] + low_share * bottom[0] + whole / 2) / whole;
        const unsigned g = (up_share * top[1] + low_share * bottom[1] + whole / 2) / whole;
        const unsigned bl = (up_share * top[2] + low_share * bottom[2] + whole / 2) / whole;
        *out++ = r * red + g * green + bl * blue + opaque;
    }
}

// One source row at a whole factor: each source pixel written factor
// times, walking the source.
void PictureScaler::fill_whole_factor_row(const std::uint8_t* source, std::uint32_t* out) const {
#ifdef ZELMOR_SCALER_SSSE3
    if (factor_ <= 2 && vector_code_allowed != VectorCode::none) {
        if (vector_code_allowed == VectorCode::widest && have_avx2())
            return avx2_row(source, pixel_bytes_, factor_, out);
        if (have_ssse3()) return ssse3_row(source, pixel_bytes_, factor_, out);
    }
#endif
    if (factor_ == 1) {
        for (int s = 0; s < screen_width; s += 2) {
            const std::uint64_t two = pairs_[(source[s] & 15) | (source[s + 1] & 15) << 4];
            std::memcpy(out + s, &two, sizeof two);
        }
        return;
    }
    if (factor_ == 2) {
        for (int s = 0; s < screen_width; ++s) {
            const std::uint64_t two = pairs_[(source[s] & 15) * 17];
            std::memcpy(out + 2 * s, &two, sizeof two);
        }
        return;
    }
    for (int s = 0; s < screen_width; ++s) {
        const std::uint32_t c = colours_[source[s] & 15];
        for (int i = 0; i < factor_; ++i) *out++ = c;
    }
}

// One source row at any width: whole columns take their source pixel's
// colour, seam columns the shares of theirs.
void PictureScaler::fill_row(const std::uint8_t* source, std::uint32_t* out) const {
    if (factor_) return fill_whole_factor_row(source, out);
    if (!across_mix_.empty()) return walk_row(source, out);
    const Span* span = across_.spans.data();
    const std::uint16_t* shares = across_.share_of.data();
    for (int x = 0; x < picture_.w; ++x, ++span) {
        if (span->count == 1) {
            out[x] = colours_[source[span->first] & 15];
            continue;
        }
        unsigned sum[3] = {0, 0, 0};
        for (int i = 0; i < span->count; ++i) {
            const std::uint8_t* c = channels_[source[span->first + i] & 15];
            const unsigned share = shares[span->share_at + i];
            for (int k = 0; k < 3; ++k) sum[k] += share * c[k];
        }
        constexpr unsigned whole = screen_width;
        out[x] = (sum[0] + whole / 2) / whole << layout_.red_shift |
                 (sum[1] + whole / 2) / whole << layout_.green_shift |
                 (sum[2] + whole / 2) / whole << layout_.blue_shift | layout_.opaque;
    }
}

// A seam row: every output pixel the shares of the source pixels it
// covers across and down, rounded once.
void PictureScaler::mix_row(const Screen& screen, const Span& down, std::uint32_t* out) const {
    const std::uint16_t* down_shares = down_.share_of.data() + down.share_at;
    const std::uint16_t* across_shares = across_.share_of.data();
    for (int x = 0; x < picture_.w; ++x) {
        const Span& across = across_.spans[static_cast<std::size_t>(x)];
        unsigned sum[3] = {0, 0, 0};
        for (int j = 0; j < down.count; ++j) {
            const std::uint8_t* source = screen.pixels[down.first + j];
            for (int i = 0; i < across.count; ++i) {
                const std::uint8_t* c = channels_[source[across.first + i] & 15];
                const unsigned share = down_shares[j] * across_shares[across.share_at + i];
                for (int k = 0; k < 3; ++k) sum[k] += share * c[k];
            }
        }
        constexpr unsigned whole = screen_width * screen_height;
        out[x] = (sum[0] + whole / 2) / whole << layout_.red_shift |
                 (sum[1] + whole / 2) / whole << layout_.green_shift |
                 (sum[2] + whole / 2) / whole << layout_.blue_shift | layout_.opaque;
    }
}

void PictureScaler::fill_rows(const Screen& screen, int first, int last, std::uint32_t* out,
                              std::ptrdiff_t pitch) const {
    first = std::max(first, picture_.y);
    last = std::min(last, picture_.y + picture_.h);
    const std::size_t row_bytes = static_cast<std::size_t>(picture_.w) * sizeof(std::uint32_t);
    int copy_of = -1;  // the source row the output row above was filled from, whole
    for (int y = first; y < last; ++y) {
        const Span& span = down_.spans[static_cast<std::size_t>(y - picture_.y)];
        std::uint32_t* row = row_at(out, pitch, y) + picture_.x;
        // A seam between two equal source rows is that row itself (a mix of
        // equal colours is the colour), as in the screens' flat areas.
        const bool seam_of_equal_rows =
            span.count == 2 && std::memcmp(screen.pixels[span.first], screen.pixels[span.first + 1], screen_width) == 0;
        if (seam_of_equal_rows && span.first == copy_of) {
            std::memcpy(row, row_at(out, pitch, y - 1) + picture_.x, row_bytes);
        } else if (seam_of_equal_rows) {
            fill_row(screen.pixels[span.first], row);
            copy_of = span.first;
        } else if (span.count > 1) {
            const int kind = down_.kind_of[static_cast<std::size_t>(y - picture_.y)];
            if (!across_mix_.empty() && kind >= 0)
                walk_seam_row(screen.pixels[span.first], screen.pixels[span.first + 1], kind, row);
            else
                mix_row(screen, span, row);
            copy_of = -1;
        } else if (span.first == copy_of) {
            std::memcpy(row, row_at(out, pitch, y - 1) + picture_.x, row_bytes);
        } else {
            fill_row(screen.pixels[span.first], row);
            copy_of = span.first;
        }
    }
}

PictureScaler::Rows PictureScaler::rows_showing(int source_first, int source_last) const {
    source_first = std::max(source_first, 0);
    source_last = std::min(source_last, screen_height);
    if (source_first >= source_last || picture_.h == 0) return {};
    return {picture_.y + down_.first_output[static_cast<std::size_t>(source_first)],
            picture_.y + down_.last_output[static_cast<std::size_t>(source_last - 1)]};
}

void PictureScaler::fill_borders(int width, int height, std::uint32_t* out, std::ptrdiff_t pitch) const {
    const std::uint32_t black = layout_.opaque;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = row_at(out, pitch, y);
        if (y < picture_.y || y >= picture_.y + picture_.h || picture_.w == 0) {
            std::fill(row, row + width, black);
            continue;
        }
        std::fill(row, row + std::min(picture_.x, width), black);
        std::fill(row + std::min(picture_.x + picture_.w, width), row + width, black);
    }
}

void PictureScaler::allow_vector_code(VectorCode allowed) { vector_code_allowed = allowed; }

void scale_screen(const Screen& screen, int width, int height, PixelLayout layout, std::uint32_t* out,
                  std::ptrdiff_t pitch) {
    PictureScaler scaler(fit_picture(width, height), layout);
    scaler.set_palette(screen.registers);
    scaler.fill_borders(width, height, out, pitch);
    scaler.fill_rows(screen, 0, height, out, pitch);
}

}  // namespace zelmor
