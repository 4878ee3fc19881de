// The floor of the demo's CPU time at 50 frames a second: a program that
// does only what every frame of the demo must do on X, so that the demo's
// share of a core can be read as a multiple of it. Each frame it waits for
// the completion of its last MIT-SHM put, puts one 256 x 256 image from
// shared memory, looks once at the X socket and sleeps to the next 20 ms.
// Nothing for the sound. --copy adds one 256 KiB copy into the image a
// frame (the least a frame drawn elsewhere costs on top).
//
//   quon_present_floor [--copy] [seconds]     (0 or none: until killed)
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr int SIZE = 256;
constexpr long FRAME_NS = 20'000'000;

void add_ns(timespec* t, long ns)
{
    t->tv_nsec += ns;
    while (t->tv_nsec >= 1'000'000'000) {
        t->tv_nsec -= 1'000'000'000;
        t->tv_sec++;
    }
}

// Waits for the put's completion event, as the demo does before it touches
// the shared image again.
void wait_for_completion(Display* display, int completion_type)
{
    XEvent event;
    while (!XCheckTypedEvent(display, completion_type, &event)) {
        pollfd ready = {ConnectionNumber(display), POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) {
            XSync(display, False);
            XCheckTypedEvent(display, completion_type, &event);
            return;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    bool copy = false;
    long seconds = 0;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--copy") == 0)
            copy = true;
        else
            seconds = std::strtol(argv[i], nullptr, 10);
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display || !XShmQueryExtension(display)) {
        std::fprintf(stderr, "quon_present_floor: no X display with MIT-SHM\n");
        return 1;
    }
    const int screen = DefaultScreen(display);
    Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, SIZE, SIZE, 0, 0, 0);
    XSelectInput(display, window, StructureNotifyMask | KeyPressMask);
    XMapWindow(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify) break;
    }
    GC gc = XCreateGC(display, window, 0, nullptr);

    XShmSegmentInfo segment = {};
    XImage* image = XShmCreateImage(display, DefaultVisual(display, screen), DefaultDepth(display, screen), ZPixmap,
                                    nullptr, &segment, SIZE, SIZE);
    const size_t bytes = static_cast<size_t>(image->bytes_per_line) * SIZE;
    segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.shmid < 0) return 1;
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    XShmAttach(display, &segment);
    XSync(display, False);
    shmctl(segment.shmid, IPC_RMID, nullptr);

    std::vector<uint32_t> frame(bytes / 4);
    for (size_t i = 0; i < frame.size(); i++) frame[i] = static_cast<uint32_t>(i * 0x010203u) & 0x00FFFFFFu;
    std::memcpy(image->data, frame.data(), bytes);

    const int completion_type = XShmGetEventBase(display) + ShmCompletion;
    const long frames = seconds * 50;
    bool pending = false;
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (long n = 0; frames == 0 || n < frames; n++) {
        if (pending) wait_for_completion(display, completion_type);
        if (copy) std::memcpy(image->data, frame.data(), bytes);
        XShmPutImage(display, window, gc, image, 0, 0, 0, 0, SIZE, SIZE, True);
        pending = true;
        // The one look at the socket: whatever came, taken.
        while (XEventsQueued(display, QueuedAfterFlush) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == completion_type) pending = false;
        }
        add_ns(&next, FRAME_NS);
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    XShmDetach(display, &segment);
    XCloseDisplay(display);
    shmdt(segment.shmaddr);
    return 0;
}
