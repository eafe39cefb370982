// What the C library of Debian's Emscripten declares but does not have, for
// the browser build only. The page gives the program no terminal, so the
// terminal wait after graphics mode never polls it; should it try, the
// poll fails at once as unsupported.
#include <poll.h>

#include <cerrno>

extern "C" int ppoll(pollfd*, nfds_t, const timespec*, const sigset_t*) {
    errno = ENOSYS;
    return -1;
}
