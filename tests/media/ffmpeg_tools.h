// Test helper: Debian's ffmpeg and ffprobe as the judges of a recording.
// They decode what the recorder wrote, so a test compares pictures and
// samples, not bytes of a container.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ffmpeg_tools {

// Empty when ffprobe and ffmpeg are FFmpeg's own; otherwise why not.
std::string check_tools();

// Standard output of a shell command (standard error dropped).
std::string run(const std::string& command);

// One field of ffprobe's -show_entries for stream `stream` ("v:0", "a:0") or
// the format (stream ""): "codec_name", "nb_read_frames", "duration" ...
std::string probe(const std::string& file, const std::string& stream, const std::string& field);

// Where the sound ends, in seconds: its start plus its duration where the
// container keeps one per stream (an MP4's edit list hides the AAC priming
// before 0), else the whole file's duration.
double sound_end(const std::string& file);

// Every decoded frame as 0x00RRGGBB words, frame after frame, one per frame
// stored (no frame doubled or dropped to a constant rate).
std::vector<uint32_t> decode_frames(const std::string& file);

// The decoded sound as 16-bit mono samples.
std::vector<int16_t> decode_sound(const std::string& file);

// What ffprobe says on standard error while it decodes every frame of every
// stream: empty when the file decodes clean.
std::string decode_errors(const std::string& file);

// The presentation times (seconds) of the video frames, in order.
std::vector<double> frame_times(const std::string& file);

}  // namespace ffmpeg_tools
