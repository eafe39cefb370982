// Files that the tools write, replaced only once whole. An OutputFile
// gathers the whole new content first, then puts it in place one of three
// ways, as careful editors do:
//
//  - beside: into a new file next to the old one (".NAME.zelmor-XXXXXX",
//    made afresh), put on the disk and renamed over the old one, and the
//    folder put on the disk after the rename. Taken
//    for a file not there yet and for the user's own file with one name.
//  - in place: into the old file itself, from its first byte, then cut to
//    the new length, once the content is whole in memory and the disk
//    has room for it. Taken where a new file could not be what the old
//    one is: a file of another owner, or of a group a new file cannot be
//    given; a file with several hard links or extended attributes (an
//    access list, a security label); a file in a folder that takes no new
//    file; a file that is a mount point.
//  - as a stream: a name that is, or leads through /dev/fd, /proc/self/fd
//    or /dev/std* to, one of the program's open descriptors is written
//    through that descriptor where it stands (a file the shell opened, a
//    pipe, a socket, a terminal); a device or a FIFO is opened and written
//    into. There is no old file to keep.
//
// So a full disk, a file size limit, SIGINT, SIGTERM or SIGHUP before the
// content is in place leave the old file as it was and no other file; a
// failed output removes its new file at once, and the signals remove every
// new file, then end the program as they would have.
//
// The file replaced is the one the path names: a link is followed (one
// that names no file yet makes that file), and the link stays. A replaced
// file keeps its mode, owner and group; a new file gets what a plain open
// gives (the umask's part of 0666). A folder is refused, and so is a file
// that a plain open could not write (read-only to this user, append-only,
// on a read-only disk).
//
// A tool that writes several files opens each before it writes any, so a
// path that cannot be written is found before any file is replaced, and
// puts them in place together (replace_together): all of them or none.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/error_text.hpp"

namespace zelmor {

class OutputFile {
public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    // An output not replaced by then is abandoned: its new file removed.
    ~OutputFile();

    // Finds the file at path and how it is written. Returns what is
    // wrong, as "cannot write PATH: the system's reason" (PATH as
    // terminal_safe shows it), or an empty text.
    ErrorText open(const std::string& path);
    // Adds count bytes to the content. Returns what went wrong, or an
    // empty text; after a failure every call answers with that failure.
    ErrorText write(const void* data, std::size_t count);
    // Makes the content ready to be put in place: written into the new
    // file beside and put on the disk, or room made for it in place.
    ErrorText finish();
    // Finishes and puts the content in place.
    ErrorText replace();
    // Drops the content and removes the new file; the old one stays.
    void abandon();

    // The path as open was given it, and the first failure (empty: none).
    const std::string& path() const { return path_; }
    const ErrorText& error() const { return error_; }

    // Puts the outputs in place, all of them or none: each finished, then
    // the files written beside renamed in (each rename undone should a
    // later step fail), then those written in place, then the streams,
    // which cannot be taken back once written. Returns the first failure.
    friend ErrorText replace_together(std::initializer_list<OutputFile*> outputs);

private:
    enum class Way { none, beside, in_place, stream };

    // Keeps error as the output's failure (the first one stays) and
    // abandons it; gives that failure, or false for a step that answers so.
    ErrorText fail(int error);
    bool step_failed(int error);
    int make_new_file_beside(const struct stat* old);
    int sync_folder();
    bool put_in_place();
    void undo();
    void forget_old_file();

    std::string path_;
    Way way_ = Way::none;
    int folder_ = -1;         // the folder of the file replaced (beside and in place)
    std::string name_;        // that file's name in folder_
    std::string temporary_;   // beside: the new file's name in folder_; empty when there is none
    int file_ = -1;           // beside: the new file; in place: the old one; a stream: its descriptor
    int slot_ = -1;           // its place among the new files the signals remove
    bool old_there_ = false;  // beside: an old file is replaced (not a new name made)
    bool old_kept_ = false;   // beside, once renamed in: temporary_ names the old file, until it is removed
    bool undoable_ = false;   // beside, once renamed in: the rename can be undone
    bool finished_ = false;
    std::vector<std::uint8_t> content_;
    ErrorText error_;
};

ErrorText replace_together(std::initializer_list<OutputFile*> outputs);

// Writes bytes as the whole of the file at path, replacing it only once
// written. Returns what went wrong, or an empty text.
ErrorText write_whole_file(const std::string& path, const std::vector<std::uint8_t>& bytes);

// Whether two paths name one output, as OutputFile finds it: the same
// file, the same descriptor's file, or, for a file not there yet, the same
// name in the same folder once links are followed.
bool same_output(const std::string& a, const std::string& b);

}  // namespace zelmor
