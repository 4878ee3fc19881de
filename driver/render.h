// RENDER: the demo into a video file, live (--record) or headless and as
// fast as the machine goes (--render with --frames or --passes), and the
// screenshot key.
//
// Taps the display's presented frames and the sound device's blocks and
// hands them to the recorder (media/recorder.h); a frame of the loop that
// wrote no block (the music paused) holds its place over silence, frames
// shown back to back (start-up picture, fade-outs) pass in the shortest
// time the file holds. The recording is finished on every way out of the
// program that runs exit handlers (Escape, the end of a render).
//
// Leaves out: encoding and files (media/), the options' parsing.
#pragma once

#include "driver/options.h"

// Checks how the recording options go together and opens the recorder; on
// a bad request prints one line on standard error and returns false (the
// caller exits with status 2). Every run: keeps the presented frame for `s`.
bool render_prepare(const DemoOptions& options);

// --render: the headless run and its progress line on standard error. Ends
// the program: status 0 when the file is whole, 1 when writing it failed.
[[noreturn]] void render_run(const DemoOptions& options);

// The key `s`: the frame on screen into quon-NNNNN.png, said on standard output.
void render_screenshot();
