#include "app/application.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A daemon's start or a launcher may hand the program over with standard input, output or error
// closed. The first descriptors opened after that would take their numbers: a pipe or socket of
// the suite's own would then be read as the console's input, or be written to by every line
// meant for the terminal. Each closed one is opened on /dev/null first: input that is at its
// end, output that goes nowhere.
void keepStandardStreamsOpen() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number, which is this one: the ones below it are open by now.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened > fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    keepStandardStreamsOpen();
    return runTarvelo(argc, argv);
}
