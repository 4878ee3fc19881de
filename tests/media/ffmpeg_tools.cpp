/*
 * Runs ffprobe and ffmpeg through the shell and turns what they print into strings, numbers,
 * pixels and samples a test can compare. The helpers that take a file quote its name, build one
 * command line and pass it to run(). The exit status is not looked at, so a failed command shows
 * only as empty or short output.
 */
#include "media/ffmpeg_tools.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace ffmpeg_tools {

namespace {

std::string quoted(const std::string& text)
{
    std::string out = "'";
    // A single quote closes the string, adds an escaped quote and opens it again: it's becomes
    // 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

}  // namespace

std::string run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe) return out;
    char buffer[65536];
    // Appending by count keeps zero bytes, which raw pictures and samples are full of.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

std::string check_tools()
{
    for (const char* tool : {"ffprobe", "ffmpeg"}) {
        const std::string version = run(std::string(tool) + " -version");
        if (version.rfind(std::string(tool) + " version ", 0) != 0 || version.find("the FFmpeg developers") == std::string::npos)
            return std::string(tool) + " -version does not name FFmpeg: '" + version.substr(0, 80) + "'";
    }
    return "";
}

std::string probe(const std::string& file, const std::string& stream, const std::string& field)
{
    const std::string what = stream.empty() ? "format=" + field : "stream=" + field;
    const std::string select = stream.empty() ? "" : " -select_streams " + stream;
    // ffprobe fills nb_read_frames only when told to count, which decodes the whole stream, so
    // other fields skip that cost.
    const std::string count = field == "nb_read_frames" ? " -count_frames" : "";
    std::string out = run("ffprobe -v error" + select + count + " -show_entries " + what +
                          " -of default=noprint_wrappers=1:nokey=1 " + quoted(file));
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

double sound_end(const std::string& file)
{
    const std::string duration = probe(file, "a:0", "duration");
    if (duration.empty() || duration == "N/A") return std::strtod(probe(file, "", "duration").c_str(), nullptr);
    // strtod gives 0 for text that is no number, so a start_time of N/A counts as 0.
    return std::strtod(probe(file, "a:0", "start_time").c_str(), nullptr) + std::strtod(duration.c_str(), nullptr);
}

std::vector<uint32_t> decode_frames(const std::string& file)
{
    const std::string raw = run("ffmpeg -v error -i " + quoted(file) + " -map 0:v:0 -fps_mode passthrough -f rawvideo -pix_fmt bgr0 -");
    std::vector<uint32_t> pixels(raw.size() / 4);
    if (!pixels.empty()) std::memcpy(pixels.data(), raw.data(), pixels.size() * 4);
    // The bytes B, G, R, 0 read as a little-endian word give 0x00RRGGBB; the mask forces the top
    // byte to 0.
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
}

std::vector<int16_t> decode_sound(const std::string& file)
{
    const std::string raw = run("ffmpeg -v error -i " + quoted(file) + " -map 0:a:0 -f s16le -ac 1 -");
    std::vector<int16_t> samples(raw.size() / 2);
    if (!samples.empty()) std::memcpy(samples.data(), raw.data(), samples.size() * 2);
    return samples;
}

std::string decode_errors(const std::string& file)
{
    // The order matters: standard error goes to the pipe first, then standard output is dropped.
    // The parentheses keep the 2>/dev/null that run() appends from silencing the errors.
    return run("(ffprobe -v error -count_frames -show_entries stream=nb_read_frames " + quoted(file) + " 2>&1 >/dev/null)");
}

std::vector<double> frame_times(const std::string& file)
{
    std::istringstream lines(run("ffprobe -v error -select_streams v:0 -show_entries packet=pts_time -of csv=p=0 " + quoted(file)));
    std::vector<double> times;
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) times.push_back(std::strtod(line.c_str(), nullptr));
    // Packets come in decoding order, which differs from display order when a codec reorders
    // frames.
    std::sort(times.begin(), times.end());
    return times;
}

}  // namespace ffmpeg_tools
