// Drives a program on an X server the way a user does and times what the user waits for, by reading
// the screen's pixels: the same detection for the player and for every program it is compared with.
//
//   xprobe startup -- program args...
//       exec to the first frame of a new window that shows drawn text (dark pixels); prints ms.
//   xprobe show [--ready text|RRGGBB] [--enter X,Y] [--row Y] [--step X,Y:RRGGBB]... -- program args...
//       starts the program, waits until its window is ready (text drawn, or a colour on the scan row),
//       double-clicks at --enter (window coordinates) if given, then for each step clicks at X,Y
//       (unless "-"), presses and releases space, and times from the release until the colour shows on
//       the scan row. Prints each step's ms, then the idle RSS and the peak RSS in KiB.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
Display* dpy = nullptr;
Window root = 0;
int screenW = 0;
int screenH = 0;

double msSince(Clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

void nap(int micros)
{
    std::this_thread::sleep_for(std::chrono::microseconds(micros));
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "xprobe: %s\n", what);
    std::exit(2);
}

std::set<Window> topLevels()
{
    std::set<Window> out;
    Window r = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned n = 0;
    if (XQueryTree(dpy, root, &r, &parent, &children, &n)) {
        out.insert(children, children + n);
        XFree(children);
    }
    return out;
}

struct Area {
    int x = 0, y = 0, w = 0, h = 0;
};

// The largest new viewable top-level window, clipped to the screen; w == 0 while there is none.
Area newWindow(const std::set<Window>& before)
{
    Area best;
    for (Window w : topLevels()) {
        if (before.count(w))
            continue;
        XWindowAttributes a{};
        if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable || a.width < 50 || a.height < 50)
            continue;
        Area c{std::max(a.x, 0), std::max(a.y, 0), 0, 0};
        c.w = std::min(a.x + a.width, screenW) - c.x;
        c.h = std::min(a.y + a.height, screenH) - c.y;
        if (c.w > 0 && c.h > 0 && c.w * c.h > best.w * best.h)
            best = c;
    }
    return best;
}

// Pixels of the screen (the root holds every window's contents on a server without compositing).
template <typename F> bool scan(const Area& a, F&& test)
{
    XImage* img = XGetImage(dpy, root, a.x, a.y, unsigned(a.w), unsigned(a.h), AllPlanes, ZPixmap);
    if (!img)
        return false;
    bool hit = false;
    for (int y = 0; y < a.h && !hit; ++y)
        for (int x = 0; x < a.w && !hit; ++x)
            hit = test(XGetPixel(img, x, y) & 0xFFFFFF);
    XDestroyImage(img);
    return hit;
}

bool showsText(const Area& a)
{
    int dark = 0;
    return scan(a, [&dark](unsigned long p) {
        const unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (std::max({r, g, b}) < 0x50)
            ++dark;
        return dark >= 20;
    });
}

bool showsColour(const Area& a, unsigned long colour)
{
    return scan(a, [colour](unsigned long p) { return p == colour; });
}

pid_t launch(char** argv)
{
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[0], argv);
        _exit(127);
    }
    return pid;
}

void finish(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            return;
        nap(10000);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
}

long statusKiB(pid_t pid, const char* field)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    const size_t n = std::strlen(field);
    while (std::getline(in, line))
        if (line.compare(0, n, field) == 0)
            return std::atol(line.c_str() + n + 1);
    return -1;
}

Area waitWindow(const std::set<Window>& before, pid_t pid)
{
    const auto start = Clock::now();
    for (;;) {
        const Area a = newWindow(before);
        if (a.w > 0)
            return a;
        if (msSince(start) > 20000 || waitpid(pid, nullptr, WNOHANG) == pid)
            fail("no window appeared");
        nap(200);
    }
}

template <typename F> void waitFor(F&& ready, const char* what)
{
    const auto start = Clock::now();
    while (!ready()) {
        if (msSince(start) > 30000)
            fail(what);
        nap(200);
    }
}

void click(int x, int y, int times)
{
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, 0);
    for (int i = 0; i < times; ++i) {
        XTestFakeButtonEvent(dpy, 1, True, 0);
        XTestFakeButtonEvent(dpy, 1, False, 0);
        XFlush(dpy);
        nap(30000);
    }
    XSync(dpy, False);
}

unsigned long parseColour(const char* text)
{
    return std::strtoul(text, nullptr, 16) & 0xFFFFFF;
}

bool parsePoint(const char* text, int& x, int& y)
{
    return std::sscanf(text, "%d,%d", &x, &y) == 2;
}

int startup(char** argv)
{
    const std::set<Window> before = topLevels();
    const auto start = Clock::now();
    const pid_t pid = launch(argv);
    Area a;
    for (;;) {
        a = newWindow(before);
        if (a.w > 0 && showsText(a))
            break;
        if (msSince(start) > 20000 || waitpid(pid, nullptr, WNOHANG) == pid)
            fail("no text appeared");
        nap(500);
    }
    const double took = msSince(start);
    finish(pid);
    std::printf("%.3f\n", took);
    return 0;
}

struct Step {
    int x = -1, y = -1;
    unsigned long colour = 0;
};

int show(int argc, char** argv)
{
    std::string ready = "text";
    int enterX = -1, enterY = -1, row = 200;
    std::vector<Step> steps;
    int i = 0;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (i + 1 >= argc)
            fail("option without value");
        const char* v = argv[i + 1];
        if (!std::strcmp(argv[i], "--ready"))
            ready = v;
        else if (!std::strcmp(argv[i], "--enter"))
            parsePoint(v, enterX, enterY);
        else if (!std::strcmp(argv[i], "--row"))
            row = std::atoi(v);
        else if (!std::strcmp(argv[i], "--step")) {
            Step s;
            const char* colon = std::strchr(v, ':');
            if (!colon)
                fail("step without colour");
            if (v[0] != '-')
                parsePoint(v, s.x, s.y);
            s.colour = parseColour(colon + 1);
            steps.push_back(s);
        } else
            fail("unknown option");
        ++i;
    }
    if (i + 1 >= argc)
        fail("no program");
    char** program = argv + i + 1;

    const std::set<Window> before = topLevels();
    const pid_t pid = launch(program);
    Area win = waitWindow(before, pid);
    auto scanRow = [&win, row] { return Area{win.x, win.y + std::min(row, win.h - 1), win.w, 1}; };
    if (ready == "text")
        waitFor([&] { return showsText(win); }, "the window never showed text");
    else
        waitFor([&] { return showsColour(scanRow(), parseColour(ready.c_str())); }, "never ready");
    if (enterX >= 0) {
        click(win.x + enterX, win.y + enterY, 2);
        nap(300000);
    }
    nap(200000);
    const long idle = statusKiB(pid, "VmRSS:");
    const KeyCode space = XKeysymToKeycode(dpy, XK_space);
    for (const Step& s : steps) {
        if (s.x >= 0)
            click(win.x + s.x, win.y + s.y, 1);
        else
            XTestFakeMotionEvent(dpy, DefaultScreen(dpy), win.x + win.w / 2, win.y + 10, 0);
        nap(150000);
        XTestFakeKeyEvent(dpy, space, True, 0);
        XTestFakeKeyEvent(dpy, space, False, 0);
        XSync(dpy, False);
        const auto released = Clock::now();
        for (;;) {
            // The window may have taken a new size for the picture.
            const Area now = newWindow(before);
            if (now.w > 0)
                win = now;
            if (showsColour(scanRow(), s.colour))
                break;
            if (msSince(released) > 30000)
                fail("the picture never showed");
            nap(500);
        }
        std::printf("%.3f ", msSince(released));
        std::fflush(stdout);
        nap(100000);
    }
    std::printf("%ld %ld\n", idle, statusKiB(pid, "VmHWM:"));
    finish(pid);
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        fail("usage: xprobe startup|show [options] -- program args...");
    // A busy server may refuse a connection for a moment.
    for (int tries = 0; !dpy && tries < 50; ++tries) {
        dpy = XOpenDisplay(nullptr);
        if (!dpy)
            nap(100000);
    }
    if (!dpy)
        fail("cannot open the display");
    root = DefaultRootWindow(dpy);
    screenW = DisplayWidth(dpy, DefaultScreen(dpy));
    screenH = DisplayHeight(dpy, DefaultScreen(dpy));
    signal(SIGCHLD, SIG_DFL);
    if (!std::strcmp(argv[1], "startup") && !std::strcmp(argv[2], "--"))
        return startup(argv + 3);
    if (!std::strcmp(argv[1], "show"))
        return show(argc - 2, argv + 2);
    fail("unknown command");
}
