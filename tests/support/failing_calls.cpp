#undef _FORTIFY_SOURCE // the C library's own inline open would stand in the way of the one below
#include "support/failing_calls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace failing_calls {

Armed& armed() {
    static Armed now;
    return now;
}

namespace {
// read and open run on every thread of the executable (Qt's, GStreamer's), most often while
// nothing is armed: they look at the armed failures only once this says there are some.
std::atomic<bool> readsOrOpensArmed{false};
} // namespace

Arm::Arm(Armed failures) {
    armed() = std::move(failures);
    readsOrOpensArmed = !armed().failReadsOf.isEmpty() || bool(armed().beforeOpen);
}

Arm::~Arm() {
    readsOrOpensArmed = false;
    armed() = Armed();
}

namespace {
template <typename Function> Function real(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

int failWith(int error) {
    errno = error;
    return -1;
}
} // namespace

} // namespace failing_calls

using failing_calls::armed;
using failing_calls::failWith;
using failing_calls::real;

extern "C" int fsync(int fd) {
    if (armed().fsyncError) return failWith(armed().fsyncError);
    static const auto next = real<int (*)(int)>("fsync");
    return next(fd);
}

extern "C" int syncfs(int fd) noexcept {
    if (armed().beforeSyncfs) armed().beforeSyncfs();
    if (armed().syncfsError) return failWith(armed().syncfsError);
    static const auto next = real<int (*)(int)>("syncfs");
    return next(fd);
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to,
                         unsigned int flags) noexcept {
    if (armed().renameat2Error) return failWith(armed().renameat2Error);
    static const auto next = real<int (*)(int, const char*, int, const char*, unsigned int)>("renameat2");
    return next(fromDir, from, toDir, to, flags);
}

extern "C" int link(const char* from, const char* to) noexcept {
    if (armed().linkError) return failWith(armed().linkError);
    static const auto next = real<int (*)(const char*, const char*)>("link");
    return next(from, to);
}

extern "C" int flock(int fd, int operation) noexcept {
    if (armed().flockError) return failWith(armed().flockError);
    static const auto next = real<int (*)(int, int)>("flock");
    return next(fd, operation);
}

namespace {

using failing_calls::readsOrOpensArmed;

// True when fd is open on the file the test armed a read failure for.
bool isFailingFile(int fd) {
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::stat(armed().failReadsOf.constData(), &named) == 0 &&
           open.st_dev == named.st_dev && open.st_ino == named.st_ino;
}

// What a test does before an open may open files itself: that open is left alone.
void runBeforeOpen(const char* path) {
    thread_local bool running = false;
    if (!readsOrOpensArmed || !armed().beforeOpen || running) return;
    running = true;
    armed().beforeOpen(path);
    running = false;
}

mode_t modeOf(int flags, va_list& rest) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(rest, int)) : 0;
}

} // namespace

extern "C" ssize_t read(int fd, void* bytes, size_t size) {
    static const auto next = real<ssize_t (*)(int, void*, size_t)>("read");
    if (readsOrOpensArmed && !armed().failReadsOf.isEmpty() && isFailingFile(fd)) {
        const off_t at = ::lseek(fd, 0, SEEK_CUR);
        if (at >= armed().failReadsAfter) return failWith(armed().readError);
        size = std::min<size_t>(size, size_t(armed().failReadsAfter - at));
    }
    return next(fd, bytes, size);
}

extern "C" int open(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    runBeforeOpen(path);
    static const auto next = real<int (*)(const char*, int, ...)>("open");
    return next(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = modeOf(flags, rest);
    va_end(rest);
    runBeforeOpen(path);
    static const auto next = real<int (*)(const char*, int, ...)>("open64");
    return next(path, flags, mode);
}
