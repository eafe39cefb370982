// The walk over a picture file: the order of its steps, where each fault
// ends it, reads that come short or fail, and going on past a block's fault
// as zelpic info does against stopping as the game does. Whole reads of
// every broken file are the reader's tests (reader_tests.cpp).
#include <gtest/gtest.h>

#include <algorithm>

#include "picture/records.hpp"
#include "picture_bytes.hpp"

namespace {

// A one-block picture of 100 x 50 (one block of 2606 bytes) and a
// five-strip one of 100 x 300 (strips of 61 rows, 3178 bytes each).
std::vector<std::uint8_t> single_file() { return build_picture(TestPicture{.right = 99, .bottom = 49}); }
std::vector<std::uint8_t> strips_file() { return build_picture(TestPicture{.right = 99, .bottom = 299}); }
constexpr std::size_t strip_size = 3178;

// Strips 2 and 4 with height words of 8 and 10 rows.
std::vector<std::uint8_t> two_bad_strips() {
    std::vector<std::uint8_t> bytes = strips_file();
    store_u16(bytes, 27 + 1 * strip_size + 2, 7);
    store_u16(bytes, 27 + 3 * strip_size + 2, 9);
    return bytes;
}
const char* const strip_2_fault = "strip 2 of 5 is 100 x 8 pixels by its own words, not 100 x 61 as the header says";

// The read that goes wrong: the nth read of the walk (1-based) says it gave
// that many bytes (more than it was asked for, or fewer than came), or
// fails when gives is -1, and fails without saying why at -2; n 0: none.
struct BadRead {
    int n = 0;
    long long gives = 0;
};
const char* const read_error = "cannot be read: Input/output error";

// Steps over a file in memory that write down each step, in order.
class LoggedSteps : public PictureSteps {
public:
    LoggedSteps(const std::vector<std::uint8_t>& file, BadRead bad) : file_(file), bad_(bad) {}
    std::string log;

    void header_read() override { note("header"); }
    void planned() override { note("plan"); }
    void blocks_next() override { note("blocks"); }
    std::span<std::uint8_t> block_memory(const PlacedBlock& block) override {
        note("memory " + std::to_string(block.k) + " row " + std::to_string(block.row));
        memory_.assign(plan.block_size, 0);
        return memory_;
    }
    long long read(std::uint64_t offset, std::uint8_t* to, std::size_t count, std::string& why) override {
        note("read " + std::to_string(offset) + " " + std::to_string(count));
        const std::size_t available = offset < file_.size() ? file_.size() - static_cast<std::size_t>(offset) : 0;
        const auto got = static_cast<long long>(std::min(count, available));
        std::copy_n(file_.begin() + static_cast<std::ptrdiff_t>(offset), got, to);
        if (++reads_ != bad_.n) return got;
        if (bad_.gives == -1) why = read_error;
        return bad_.gives;
    }
    void block_read(const PlacedBlock& block, std::span<const std::uint8_t> bytes, const std::string& fault) override {
        EXPECT_EQ(bytes.data(), memory_.data()) << "block " << block.k << " is not in its memory";
        EXPECT_LE(bytes.size(), memory_.size()) << "block " << block.k << " reaches past its memory";
        note("block " + std::to_string(block.k) + (fault.empty() ? " good" : " bad"));
    }

private:
    void note(const std::string& step) { log += (log.empty() ? "" : "; ") + step; }
    const std::vector<std::uint8_t>& file_;
    BadRead bad_;
    int reads_ = 0;
    std::vector<std::uint8_t> memory_;
};

struct WalkCase {
    std::string name;
    std::vector<std::uint8_t> file;
    AtBlockFault at_fault;
    BadRead bad_read;
    WalkStep step;      // where the walk ends
    std::string fault;  // what it gives
    std::string log;    // the steps it took
};
void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.name; }

std::vector<WalkCase> walk_cases() {
    std::vector<std::uint8_t> negative_right = single_file();
    store_u16(negative_right, 19, 0xFFFF);
    std::vector<std::uint8_t> offset_past_end = single_file();
    store_s32(offset_past_end, 23, 3000);
    std::vector<std::uint8_t> header_cut = single_file();
    header_cut.resize(26);
    // Up to the read of strip 2.
    const std::string to_strip_2 =
        "header; plan; blocks; memory 0 row 0; read 27 3178; block 0 good; memory 1 row 61; read 3205 3178";
    // clang-format off
    return {
        {"HeaderCutShort", header_cut, AtBlockFault::go_on, {}, WalkStep::header,
         "too short for its header: 26 of 27 bytes", ""},
        {"NegativeRight", negative_right, AtBlockFault::go_on, {}, WalkStep::plan,
         "right is -1, a negative last column", "header"},
        {"DataOffsetPastTheEnd", offset_past_end, AtBlockFault::go_on, {}, WalkStep::data_offset,
         "data_offset 3000 lies past the end of the file (2633 bytes)", "header; plan"},
        {"GoodStrips", strips_file(), AtBlockFault::stop, {}, WalkStep::blocks, "",
         to_strip_2 + "; block 1 good; memory 2 row 122; read 6383 3178; block 2 good; memory 3 row 183; read 9561 "
                       "3178; block 3 good; memory 4 row 244; read 12739 3178; block 4 good"},
        // The file holds the whole block; the read gives less.
        {"ShortRead", single_file(), AtBlockFault::stop, {1, 100}, WalkStep::blocks,
         "the block is cut short: 100 of 2606 bytes",
         "header; plan; blocks; memory 0 row 0; read 27 2606; block 0 bad"},
        {"FailingRead", strips_file(), AtBlockFault::go_on, {2, -1}, WalkStep::read, read_error, to_strip_2},
        {"BadWordsStop", two_bad_strips(), AtBlockFault::stop, {}, WalkStep::blocks, strip_2_fault,
         to_strip_2 + "; block 1 bad"},
        {"BadWordsGoOnToTheLastBlock", two_bad_strips(), AtBlockFault::go_on, {}, WalkStep::blocks, strip_2_fault,
         to_strip_2 + "; block 1 bad; memory 2 row 122; read 6383 3178; block 2 good; memory 3 row 183; read 9561 "
                       "3178; block 3 bad; memory 4 row 244; read 12739 3178; block 4 good"},
        // A read that fails and says no reason still ends the walk with one.
        {"FailingReadWithoutAReason", strips_file(), AtBlockFault::go_on, {2, -2}, WalkStep::read, "cannot be read",
         to_strip_2},
        // A read that says more came than was asked for: only the block's
        // bytes are in its memory, and they are what is checked.
        {"ReadSaysMoreThanAsked", single_file(), AtBlockFault::stop, {1, 1000000}, WalkStep::blocks, "",
         "header; plan; blocks; memory 0 row 0; read 27 2606; block 0 good"},
        // A read that fails after a fault gone on past is what ends the walk.
        {"ReadFailsAfterAFaultGoneOnPast", two_bad_strips(), AtBlockFault::go_on, {3, -1}, WalkStep::read,
         read_error, to_strip_2 + "; block 1 bad; memory 2 row 122; read 6383 3178"},
    };
    // clang-format on
}

class PictureWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(PictureWalk, EndsWhereTheFaultIs) {
    const WalkCase& c = GetParam();
    LoggedSteps steps(c.file, c.bad_read);
    const std::size_t head = std::min(c.file.size(), picture_header_length);
    const WalkEnd end = walk_picture({c.file.data(), head}, c.file.size(), steps, c.at_fault);
    EXPECT_EQ(end.step, c.step);
    EXPECT_EQ(end.fault, c.fault);
    EXPECT_EQ(steps.log, c.log);
}

INSTANTIATE_TEST_SUITE_P(Walks, PictureWalk, testing::ValuesIn(walk_cases()),
                         [](const testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

}  // namespace
