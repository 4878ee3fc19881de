// RECORDER: the demo's frames and music into one video file, through
// FFmpeg's libraries (libavformat, libavcodec, libavfilter, libswscale,
// libswresample).
//
// The container follows the file's extension; each has defaults that suit
// it: .mkv lossless FFV1 + FLAC, .mp4 H.264 + AAC, .webm VP9 + Vorbis, .gif
// the pictures alone, any other container its own default codecs. Frames
// are timed by the sound: a frame is on screen from the moment the samples
// written after it start. The .mkv keeps every presented frame at that
// exact time (its header gives 40 frames per second as the nominal rate);
// the lossy containers and GIF get a constant rate, each output frame the
// one on screen at that moment of the sound. Recordings are scaled by whole
// pixels before encoding (nearest neighbour; by default x 1 for .mkv, x 2
// for .gif, x 4 for the others).
//
// Encoding and writing run on threads of the recorder's own behind a
// bounded queue; a full queue makes the caller wait, so nothing is lost.
// FFV1 codes every frame on its own (each frame a key frame), so its frames
// are coded on a pool of encoders, one per core, and written in order: the
// same file whatever the number of threads. The file is written beside the
// target and takes its place only when finished (media/outfile.h). A
// failed write (a full disk) stops the recording with one line on standard
// error; what was written is finished so that it plays to its last frame.
//
// Leaves out: where frames and samples come from (the driver's frame road
// hands them over), any choice of codec by the user.
#pragma once

#include <climits>
#include <cstdint>

#include "image/img.h"

struct Recorder;

// What the caller may choose beyond the file; zero fields take the defaults.
struct RecorderChoices {
    int32_t zoom;              // each pixel as zoom x zoom, 1 .. 16; 0: 1 for .mkv, 2 for .gif, 4 for the others
    int32_t fps;               // the constant rate of the lossy containers and GIF; 0: 40 (GIF 25)
    int32_t encoder_threads;   // FFV1 frames coded at once; 0: one per core this process may use
    bool overwrite;            // an existing file may be replaced
    bool live;                 // a live recording: holds and gaps follow the wall clock
    int64_t (*clock_us)();     // the wall clock of a live recording, in microseconds; null: the steady clock
};

// What a finished recording holds.
struct RecorderSummary {
    int64_t frames;    // video frames in the file
    double seconds;    // the file's length: the end of its longest stream
    int64_t bytes;     // the file's size
    bool kept;         // the file is there (whole, or finished after a full disk)
    bool set_aside;    // unfinished, it did not replace the file that was there: it is in `unfinished`
    char unfinished[PATH_MAX + 16];
};

// False when this build has no FFmpeg libraries.
bool recorder_built_in();

// Opens `path` for frames of width x height and mono 16-bit sound at
// `sample_rate`, each frame normally followed by `frame_samples` samples,
// and writes the file's header. A bad request (a name that is not a file's,
// an existing file without `overwrite`, an unknown extension, a container
// that takes no video, an encoder this FFmpeg lacks, a file that cannot be
// created, a GIF rate its delays cannot hold) prints one line on standard
// error and returns null; nothing on the disk has changed.
Recorder* recorder_open(const char* path, int32_t width, int32_t height, int32_t sample_rate,
                        int32_t frame_samples, const RecorderChoices* choices = nullptr);

// One presented frame. It is shown at the count of samples written so far.
// When no samples came since the previous frame, `hold` says how that frame
// is timed: true gives it frame_samples of silence (a frame of the loop
// while the music is paused); false lets it pass in the shortest time the
// container can hold (frames shown back to back, such as a fade-out), and
// the frames after it catch up with the sound. A live recording keeps the
// time the viewer saw once the sound has started: a hold gets the silence
// of the time since the previous frame, and where the sound falls behind
// the clock (frames slower than the music's blocks) silence fills the gap.
void recorder_frame(Recorder* recorder, const Image* frame, bool hold);

// Samples of the sound stream, in the order they are played.
void recorder_samples(Recorder* recorder, const int16_t* samples, int32_t count);

// True once a write failed; later frames and samples are ignored.
bool recorder_failed(const Recorder* recorder);

// Frames and samples handed over so far (the samples with the silence of holds).
int64_t recorder_frame_count(const Recorder* recorder);
int64_t recorder_sample_count(const Recorder* recorder);

// Bytes written to the file so far.
int64_t recorder_bytes(const Recorder* recorder);

// For the start line: the encoders ("ffv1 + flac", a GIF "gif"), the size
// of the video's frames, and whether the file holds the sound.
const char* recorder_codecs(const Recorder* recorder);
int32_t recorder_video_width(const Recorder* recorder);
int32_t recorder_video_height(const Recorder* recorder);
bool recorder_has_sound(const Recorder* recorder);
// True when the file has a constant frame rate (the lossy containers, GIF).
bool recorder_constant_rate(const Recorder* recorder);

// The temporary file the recording is written to until it is finished.
const char* recorder_temp_path(const Recorder* recorder);

// True when standard output is the file being replaced, so that status
// lines must go to standard error.
bool recorder_is_stdout(const Recorder* recorder);

// Waits for the queue, flushes the encoders, writes the trailer and puts
// the file in place of the target; fills `summary` when given; frees the
// recorder and nulls the pointer. A recording that got no frame, or whose
// file holds no picture, is dropped (the target stays as it was). Returns
// false when the recording failed on the way (a full disk: the file then
// holds what was written, finished); such a file never replaces one that
// was there: it stays beside it under its temporary name, said on standard
// error and in the summary.
bool recorder_finish(Recorder** recorder, RecorderSummary* summary = nullptr);

// Drops the recording: the file being written goes, the target stays as it
// was. Frees and nulls.
void recorder_abandon(Recorder** recorder);
