#include "support/failing_calls.h"

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <unistd.h>

namespace failing_calls {

Armed& armed() {
    static Armed now;
    return now;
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
