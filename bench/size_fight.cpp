// Another program that will not let a window keep its size (a tiling helper gone wrong): on the display
// in DISPLAY it gives the window WIDTHxHEIGHT at once and again on every configure event of another
// size, for SECONDS. Then it prints how often each second the window took back a size of its own (an
// answer: configure events of another size less than 100 ms apart are one), its requests, and the
// window's size at the end.
//
//     size_fight WINDOW WIDTH HEIGHT SECONDS
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <poll.h>
#include <string>
#include <vector>
#include <xcb/xcb.h>

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: size_fight WINDOW WIDTH HEIGHT SECONDS\n");
        return 2;
    }
    const auto window = xcb_window_t(std::stoul(argv[1], nullptr, 0));
    const uint32_t size[] = {uint32_t(std::stoul(argv[2])), uint32_t(std::stoul(argv[3]))};
    const double seconds = std::stod(argv[4]);
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x) != 0) {
        std::fprintf(stderr, "size_fight: no display\n");
        return 1;
    }
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, window, XCB_CW_EVENT_MASK, &events);
    int requests = 0;
    const auto impose = [&] {
        xcb_configure_window(x, window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
        xcb_flush(x);
        ++requests;
    };
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto since = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    std::vector<int> answers(std::size_t(seconds) + 1, 0);
    double lastAnswer = -1;
    impose();
    while (since() < seconds) {
        pollfd readable{xcb_get_file_descriptor(x), POLLIN, 0};
        ::poll(&readable, 1, 10);
        while (xcb_generic_event_t* e = xcb_poll_for_event(x)) {
            const auto* c = reinterpret_cast<const xcb_configure_notify_event_t*>(e);
            if ((e->response_type & 0x7f) == XCB_CONFIGURE_NOTIFY && c->window == window &&
                (c->width != size[0] || c->height != size[1])) {
                const double now = since();
                if (now < seconds && (lastAnswer < 0 || now - lastAnswer > 0.1)) ++answers[std::size_t(now)];
                lastAnswer = now;
                impose();
            }
            std::free(e);
        }
    }
    answers.resize(std::size_t(seconds));
    std::vector<int> sorted = answers;
    std::sort(sorted.begin(), sorted.end());
    const std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(x, xcb_get_geometry(x, window), nullptr), &std::free);
    std::printf("answers a second: min %d / median %d / max %d; requests %d\n", sorted.front(),
                sorted[sorted.size() / 2], sorted.back(), requests);
    std::printf("window %ux%u\n", geometry ? geometry->width : 0u, geometry ? geometry->height : 0u);
    xcb_disconnect(x);
    return 0;
}
