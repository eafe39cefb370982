// The picture's source: the one the backend set, and the words for a
// picture that cannot be opened.
#include "picture_source.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "terminal_safe.hpp"

namespace zelmor {

namespace {

PictureSource* current = nullptr;

// The current folder, escaped, as a message names it.
std::string current_folder() {
    std::string name(256, '\0');
    while (!getcwd(name.data(), name.size())) {
        if (errno != ERANGE) return "the current folder";
        name.resize(name.size() * 2);
    }
    name.resize(std::strlen(name.c_str()));
    return terminal_safe(name);
}

}  // namespace

void set_picture_source(PictureSource* source) { current = source; }

namespace {

// Where no backend set a source: nothing opens, and the line says why.
class NoSource : public PictureSource {
    long long open(const char*, OpenFault& fault) override {
        fault.reason = "no picture source was set";
        return -1;
    }
    long long read_at(std::uint64_t, std::uint8_t*, std::size_t, std::string& why) override {
        why = "cannot be read: no picture source was set";
        return -1;
    }
    void close() override {}
};

}  // namespace

PictureSource& picture_source() {
    static NoSource none;
    return current ? *current : none;
}

long long open_picture(PictureSource& source, const char* name, std::string& why) {
    OpenFault fault;
    const long long length = source.open(name, fault);
    if (length >= 0) return length;
    if (fault.not_regular) {
        why = "is not a regular file";
    } else {
        why = "cannot be opened" + (source.names_current_folder ? " in " + current_folder() : "") + ": " + fault.reason;
        if (fault.missing && source.missing_hint) why += std::string(" (") + source.missing_hint + ")";
    }
    return -1;
}

}  // namespace zelmor
