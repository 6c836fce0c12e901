#undef _FORTIFY_SOURCE // the C library's own inline open would stand in the way of the one below
// Loaded into the program (LD_PRELOAD) by the tests that need its window thread held while it
// opens a file, as a disk that stops answering would hold it: when the program opens PATH and
// PATH + $TARVELO_TEST_HOLD_SUFFIX is a FIFO, the open first waits for that FIFO's writer and reads
// it to its end. The test knows the thread is held once it can open the FIFO for writing, and lets
// it go by closing it. Without the variable, or without such a FIFO, every open is the C library's.
//
// It also stands for a disk that fails part of the way through a file: reads of the file named by
// $TARVELO_TEST_FAIL_READS fail with EIO once $TARVELO_TEST_FAIL_READS_AFTER bytes of it have been
// read (0 or unset: the first read fails). Without the variable every read is the C library's.
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Open = int (*)(const char*, int, ...);
using OpenAt = int (*)(int, const char*, int, ...);

Open realOpen() {
    static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    return real;
}

void holdFor(const char* path) {
    const char* suffix = std::getenv("TARVELO_TEST_HOLD_SUFFIX");
    if (!path || !suffix || !*suffix) return;
    char held[PATH_MAX];
    if (std::snprintf(held, sizeof held, "%s%s", path, suffix) >= int(sizeof held)) return;
    struct stat st {};
    if (::stat(held, &st) != 0 || !S_ISFIFO(st.st_mode)) return;
    const int fd = realOpen()(held, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    char bytes[64];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
    ::close(fd);
}

// The file whose reads fail, and after how many bytes; read once, as the program starts.
struct FailingReads {
    const char* path = std::getenv("TARVELO_TEST_FAIL_READS");
    long long after = std::getenv("TARVELO_TEST_FAIL_READS_AFTER")
                          ? std::atoll(std::getenv("TARVELO_TEST_FAIL_READS_AFTER"))
                          : 0;
};

const FailingReads& failingReads() {
    static const FailingReads reads;
    return reads;
}

bool isFailingFile(int fd, const char* path) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::stat(path, &named) == 0 && open.st_dev == named.st_dev &&
           open.st_ino == named.st_ino;
}

mode_t modeOf(int flags, va_list& rest) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(rest, int)) : 0;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    holdFor(path);
    return realOpen()(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    holdFor(path);
    static const Open real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open64"));
    return real(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    if (path[0] == '/' || folder == AT_FDCWD) holdFor(path);
    static const OpenAt real = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat"));
    return real(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    if (path[0] == '/' || folder == AT_FDCWD) holdFor(path);
    static const OpenAt real = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat64"));
    return real(folder, path, flags, mode);
}
}

extern "C" ssize_t read(int fd, void* bytes, size_t size) {
    using Read = ssize_t (*)(int, void*, size_t);
    static const Read real = reinterpret_cast<Read>(dlsym(RTLD_NEXT, "read"));
    const FailingReads& failing = failingReads();
    if (failing.path && *failing.path && isFailingFile(fd, failing.path)) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= failing.after) {
            errno = EIO;
            return -1;
        }
        if (size > size_t(failing.after - at)) size = size_t(failing.after - at);
    }
    return real(fd, bytes, size);
}
