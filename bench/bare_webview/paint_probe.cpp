// Starts a program and reports how long it took until its window (found by title) first showed
// painted content: more than a few colours in the window's area of the screen.
// Usage: paint_probe <window title> <timeout seconds> <program> [arguments...]
// Prints "<pid> <milliseconds>" and leaves the program running; exits 1 when the program ends
// first or on a time-out.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>

namespace {

struct Area {
    int x = 0, y = 0;
    unsigned width = 0, height = 0;
};

// A mapped top-level window with `title`, searched one level below the root.
bool find_window(Display* display, const char* title, Area& area) {
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return false;
    bool found = false;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name != nullptr) {
            XWindowAttributes attributes;
            if (std::strcmp(name, title) == 0 &&
                XGetWindowAttributes(display, children[i], &attributes) &&
                attributes.map_state == IsViewable && attributes.width > 16) {
                area = {attributes.x, attributes.y, static_cast<unsigned>(attributes.width),
                        static_cast<unsigned>(attributes.height)};
                found = true;
            }
            XFree(name);
        }
    }
    if (children != nullptr) XFree(children);
    return found;
}

// Painted: the area of the screen shows more than a handful of distinct colours.
bool painted(Display* display, const Area& area) {
    XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y, area.width,
                              area.height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    std::set<unsigned long> colours;
    for (unsigned y = 0; y < area.height && colours.size() <= 16; y += 4) {
        for (unsigned x = 0; x < area.width && colours.size() <= 16; x += 4) {
            colours.insert(XGetPixel(image, static_cast<int>(x), static_cast<int>(y)));
        }
    }
    XDestroyImage(image);
    return colours.size() > 16;
}

// Windows come and go while the probe looks at them; a vanished one is simply skipped.
int ignore_x_error(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(
            stderr,
            "usage: paint_probe <window title> <timeout seconds> <program> [arguments...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "paint_probe: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignore_x_error);
    const auto timeout = std::chrono::seconds(std::atoi(argv[2]));
    const auto start = std::chrono::steady_clock::now();
    pid_t child = fork();
    if (child == 0) {
        // The program must not hold the probe's output open: callers read it to its end.
        int nowhere = open("/dev/null", O_WRONLY);
        if (nowhere >= 0) dup2(nowhere, STDOUT_FILENO);
        execvp(argv[3], argv + 3);
        std::perror("paint_probe: exec");
        _exit(127);
    }
    while (std::chrono::steady_clock::now() - start < timeout) {
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::printf("%d exited\n", static_cast<int>(child));
            return 1;
        }
        Area area;
        if (find_window(display, argv[1], area) && painted(display, area)) {
            auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            std::printf("%d %lld\n", static_cast<int>(child),
                        static_cast<long long>(elapsed.count()));
            return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::printf("%d timeout\n", static_cast<int>(child));
    return 1;
}
