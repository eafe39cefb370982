#include "standard_output.hpp"

#include <stdio_ext.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace zelmor {

ErrorText close_standard_output() {
    // A standard output closed before the program started is no fault as
    // long as nothing was written to it.
    const bool pending = __fpending(stdout) != 0;
    const bool failed_before = std::ferror(stdout) != 0;
    errno = 0;
    const bool close_failed = std::fclose(stdout) != 0;
    const int reason = errno;
    if (!failed_before && !(close_failed && (pending || reason != EBADF))) return {};
    // The C library writes what is left at the close, so the reason of an
    // earlier failure comes again there; if not, it is not known any more.
    if (close_failed && reason != 0) return std::string("write error: ") + std::strerror(reason);
    return "write error";
}

int end_standard_output(const char* program, int status, int failed_status) {
    const std::string error = close_standard_output();
    if (error.empty()) return status;
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return failed_status;
}

}  // namespace zelmor
