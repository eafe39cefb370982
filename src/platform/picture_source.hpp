// Where the game's picture is read from: a known length, read at any
// offset, and what a player whose picture is missing is told. Natively it
// is a regular file of the current folder (PictureFile, read with pread);
// in the browser page it is the bytes the page handed over (platform/web/).
// The executable's backend sets the one it reads from; the loader reads
// only through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zelmor {

// Why a picture could not be opened.
struct OpenFault {
    bool not_regular = false;  // something that is not a file stands there
    bool missing = false;      // nothing has that name: the hint is given
    std::string reason;        // the system's words, for all but not_regular
};

class PictureSource {
public:
    virtual ~PictureSource() = default;

    // Told after the reason when the picture is missing, or null.
    const char* missing_hint = nullptr;
    // Whether a picture that cannot be opened is named with the folder it
    // was looked for in: not where the program's folder is none the player
    // knows (the browser page's program).
    bool names_current_folder = true;

    // Opens the picture called name: its length in bytes, or -1 with what
    // kept it from opening in fault. One picture is open at a time.
    virtual long long open(const char* name, OpenFault& fault) = 0;
    // Reads up to count bytes of the open picture from offset on into to:
    // all of them, fewer only where it ends. Gives the count read, or -1
    // with what is wrong in why ("cannot be read: ...").
    virtual long long read_at(std::uint64_t offset, std::uint8_t* to, std::size_t count, std::string& why) = 0;
    virtual void close() = 0;
};

// The picture as a regular file, opened without waiting (a FIFO or a device
// is refused before anything could block on it) and read at an offset. A
// call that a signal interrupts ends the program with status 1 when the
// player asked to end (the backend's quit_requested), and is tried again
// otherwise: an interruption is never reported as a fault of the file.
class PictureFile : public PictureSource {
public:
    explicit PictureFile(const char* hint = nullptr) { missing_hint = hint; }
    ~PictureFile() override { close(); }
    long long open(const char* name, OpenFault& fault) override;
    long long read_at(std::uint64_t offset, std::uint8_t* to, std::size_t count, std::string& why) override;
    void close() override;

private:
    int file_ = -1;
};

// Makes source the one the game's picture is read from; it must live as
// long as it is set. Each backend sets its own; until one is set, and after
// nullptr, none: nothing opens ("no picture source was set"). The browser
// build links no PictureFile.
void set_picture_source(PictureSource* source);
PictureSource& picture_source();

// Opens name from source: its length, or -1 with what is wrong in why, as
// the player is told it: "is not a regular file", or "cannot be opened",
// the folder looked in where the source names it, the reason, and for a
// missing picture the source's hint.
long long open_picture(PictureSource& source, const char* name, std::string& why);

}  // namespace zelmor
