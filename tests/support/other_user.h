#pragma once
// The calling thread meets files as another user does, for its scope: a test run as root uses it
// to meet a file that root may read but the sysop may not (root reads a file of mode 0000), or to
// write as a user who may not give a file every owner and group. Only the thread's file-system
// user and group change (setfsuid, setfsgid) and its effective capabilities go (capset, which is
// the thread's own), so nothing else in the test executable changes; root's rights over files
// come back at the end of the scope. A test that does not run as root has no other user to be:
// possible() says so.
#include <linux/capability.h>
#include <sys/fsuid.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

// A user and a group no one on the machine is: never root's, never the test's own.
constexpr uid_t kOtherUser = 4242;
constexpr gid_t kOtherGroup = 4242;

class AsOtherUser {
public:
    static bool possible() { return ::geteuid() == 0; }

    explicit AsOtherUser(uid_t user = kOtherUser, gid_t group = kOtherGroup) : active_(possible()) {
        if (!active_) return;
        ::syscall(SYS_capget, &header_, saved_);
        ::setfsgid(group);
        ::setfsuid(user);
        __user_cap_data_struct none[2] = {saved_[0], saved_[1]};
        none[0].effective = none[1].effective = 0;
        ::syscall(SYS_capset, &header_, none);
    }
    ~AsOtherUser() {
        if (!active_) return;
        ::syscall(SYS_capset, &header_, saved_);
        ::setfsuid(::geteuid());
        ::setfsgid(::getegid());
    }
    AsOtherUser(const AsOtherUser&) = delete;
    AsOtherUser& operator=(const AsOtherUser&) = delete;

private:
    bool active_;
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
};
