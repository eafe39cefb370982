// Files that the tools write, replaced only once whole. An OutputFile
// writes into a new file beside the one it replaces (made afresh, under a
// name of its own), puts it on the disk and only then renames it over the
// old one, so that the old file stays as it was whatever goes wrong: a full
// disk, a file size limit, SIGINT, SIGTERM or SIGHUP in the middle of the
// write. A failed output removes its new file at once; the signals remove
// every new file, then end the program as they would have.
//
// The file replaced is the one the path names: a link is followed (one
// that names no file yet makes that file), and the link stays. The new
// file takes the old one's mode, or for a file not there before what the
// umask leaves of 0666, as a plain open would. A folder is refused, and so
// is a file that a plain open could not write (read-only to this user); a
// device or a FIFO (/dev/null, /dev/stdout into a pipe) is written into as
// it is, for there is no old file to keep.
//
// A tool that writes several files opens each before it writes any, so a
// path that cannot be written is found before any file is replaced, and
// finishes each before it replaces any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // An output not replaced by then is abandoned: its new file removed.
    ~OutputFile();

    // Makes the new file for the file at path. Returns what is wrong, as
    // "cannot write PATH: the system's reason" (PATH as shown_text shows
    // it), or an empty text.
    [[nodiscard]] std::string open(const std::string& path);
    // Writes count bytes on. Returns what went wrong, or an empty text; after
    // a failure every call answers with that failure.
    [[nodiscard]] std::string write(const void* data, std::size_t count);
    // Writes out all that was written and puts the new file on the disk.
    [[nodiscard]] std::string finish();
    // Finishes the new file and renames it over the old one.
    [[nodiscard]] std::string replace();
    // Removes the new file; the old one stays as it was.
    void abandon();

    // The path as open was given it, and the first failure (empty: none).
    const std::string& path() const { return path_; }
    const std::string& error() const { return error_; }

private:
    std::string fail(int error);
    bool write_out();

    std::string path_;
    std::string target_;     // the file replaced: path_ with its links followed
    std::string temporary_;  // the new file beside it; empty when there is none
    int file_ = -1;
    int slot_ = -1;          // its place among the new files the signals remove
    bool straight_ = false;  // a device or a FIFO, written into as it is
    bool finished_ = false;
    std::vector<std::uint8_t> buffer_;
    std::string error_;
};

// Writes bytes as the whole of the file at path, replacing it only once
// written. Returns what went wrong, or an empty text.
[[nodiscard]] std::string write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
