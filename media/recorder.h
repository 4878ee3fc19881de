// RECORDER: the demo's frames and music into one video file, through
// FFmpeg's libraries (libavformat, libavcodec, libswscale, libswresample).
//
// The container follows the file's extension; each has defaults that suit
// it: .mkv lossless FFV1 + FLAC, .mp4 H.264 + AAC, .webm VP9 + Vorbis, any
// other container its own default codecs. Frames are stamped by the sound:
// a frame is shown at the moment the samples written after it start, so
// picture and sound stay in step whatever the frame rate. Encoding and
// writing run on a thread of the recorder's own behind a bounded queue; a
// full queue makes the caller wait, so nothing is lost. A failed write (a
// full disk) stops the recording with one line on standard error; what was
// written is finalised so that it still plays.
//
// Leaves out: where frames and samples come from (the driver's frame road
// hands them over), any choice of codec by the user.
#pragma once

#include <cstdint>

#include "image/img.h"

struct Recorder;

// False when this build has no FFmpeg libraries.
bool recorder_built_in();

// Opens `path` for frames of width x height and mono 16-bit sound at
// `sample_rate`, each frame normally followed by `frame_samples` samples,
// and writes the file's header. A bad request (unknown extension, a
// container that takes no sound or no video, an encoder this FFmpeg lacks,
// a file that cannot be created) prints one line on standard error and
// returns null.
Recorder* recorder_open(const char* path, int32_t width, int32_t height, int32_t sample_rate,
                        int32_t frame_samples);

// One presented frame. It is shown at the count of samples written so far.
// When no samples came since the previous frame, `hold` says how that frame
// is timed: true gives it frame_samples of silence (a frame of the loop
// while the music is paused); false lets it pass in the shortest time the
// container can hold (frames shown back to back, such as a fade-out), and
// the frames after it catch up with the sound.
void recorder_frame(Recorder* recorder, const Image* frame, bool hold);

// Samples of the sound stream, in the order they are played.
void recorder_samples(Recorder* recorder, const int16_t* samples, int32_t count);

// True once a write failed; later frames and samples are ignored.
bool recorder_failed(const Recorder* recorder);

// Frames and samples handed over so far (the samples with the silence of holds).
int64_t recorder_frame_count(const Recorder* recorder);
int64_t recorder_sample_count(const Recorder* recorder);

// The encoders in use, for the start line: "ffv1 + flac".
const char* recorder_codecs(const Recorder* recorder);

// Waits for the queue, flushes the encoders, writes the trailer and closes
// the file; frees the recorder and nulls the pointer. Returns false when the
// recording failed on the way (the file then holds what was written).
bool recorder_finish(Recorder** recorder);
