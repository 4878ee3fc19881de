#include "media/outfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

struct OutFile {
    std::string path;      // as given, for messages
    std::string target;    // where the file ends up (a link's destination)
    std::string temp;      // what is written meanwhile
    int fd = -1;
    int reserve_fd = -1;   // a hidden file whose blocks are the reserve
    int64_t reserved = 0;
    int64_t unsynced_from = 0;   // where the bytes not yet sent to the disk start
    bool overwrite = false;
    bool full = false;
    mode_t mode = 0644;
};

namespace {

// The first reserve; the recorder grows it with what its ending may need.
constexpr int64_t FIRST_RESERVE = 1 << 20;

bool refuse(const std::string& path, const std::string& why)
{
    std::fprintf(stderr, "quondemo: '%s': %s\n", path.c_str(), why.c_str());
    return false;
}

bool cannot_write(const std::string& path, int error)
{
    std::fprintf(stderr, "quondemo: cannot write '%s': %s\n", path.c_str(), std::strerror(error));
    return false;
}

// "scheme://...": FFmpeg would connect to it; a recording goes to a file.
bool looks_like_url(const std::string& path)
{
    const size_t colon = path.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    for (size_t i = 0; i < colon; i++) {
        const char c = path[i];
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.')) return false;
    }
    return std::isalpha(static_cast<unsigned char>(path[0]));
}

// Where the recording goes and whether it may: the target's own name, or
// the file a symbolic link points at (the link stays).
bool check_target(OutFile* f)
{
    if (looks_like_url(f->path)) return refuse(f->path, "a URL; a recording goes to a file (give its path)");
    f->target = f->path;
    struct stat st = {};
    if (lstat(f->target.c_str(), &st) != 0) return true;   // a new file, or a folder to complain about later
    if (S_ISLNK(st.st_mode)) {
        char* resolved = realpath(f->target.c_str(), nullptr);
        if (!resolved) {
            // A link to something that is no file's path (a pipe's /dev/stdout), a loop, or nothing.
            if (errno == ELOOP) return refuse(f->path, "a loop of symbolic links");
            if (stat(f->target.c_str(), &st) != 0) return refuse(f->path, "a symbolic link to nothing");
        } else {
            f->target = resolved;
            std::free(resolved);
            if (stat(f->target.c_str(), &st) != 0) return cannot_write(f->path, errno);
        }
    }
    if (S_ISDIR(st.st_mode)) return refuse(f->path, "a folder, not a file");
    if (S_ISFIFO(st.st_mode)) return refuse(f->path, "a FIFO (named pipe), not a file");
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return refuse(f->path, "a device, not a file");
    if (S_ISSOCK(st.st_mode)) return refuse(f->path, "a socket, not a file");
    if (!S_ISREG(st.st_mode)) return refuse(f->path, "not a plain file");
    if (!f->overwrite) return refuse(f->path, "the file exists (--overwrite replaces it)");
    // A new file: the old one's permissions, but never its setuid, setgid
    // or sticky bit.
    f->mode = st.st_mode & 0777;
    return true;
}

std::string folder_of(const std::string& target)
{
    const size_t slash = target.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : target.substr(0, slash);
}

// What the temporary file's name starts with: TARGET.part- (a name near the
// length limit has no room for the suffix).
std::string temp_prefix(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    return folder + (base.size() <= NAME_MAX - 16 ? base : std::string("quondemo")) + ".part-";
}

// An unfinished file an earlier run left (a kill, a second signal) is said
// once, when the next recording to that name starts.
void mention_earlier_parts(const OutFile* f)
{
    const std::string prefix = temp_prefix(f->target);
    const size_t slash = prefix.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : prefix.substr(0, std::max<size_t>(slash, 1));
    const std::string start = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::string first;
    int count = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() != start.size() + 6 || name.compare(0, start.size(), start) != 0) continue;
        const std::string path = slash == std::string::npos ? name : prefix.substr(0, slash + 1) + name;
        if (path == f->temp) continue;
        if (count++ == 0) first = path;
    }
    closedir(dir);
    if (count == 1)
        std::fprintf(stderr, "quondemo: '%s' is an unfinished recording left by an earlier run\n", first.c_str());
    else if (count > 1)
        std::fprintf(stderr, "quondemo: '%s' and %d more are unfinished recordings left by earlier runs\n",
                     first.c_str(), count - 1);
}

bool make_temp(OutFile* f)
{
    std::string name = temp_prefix(f->target) + "XXXXXX";
    f->fd = mkostemp(name.data(), O_CLOEXEC);
    if (f->fd < 0) return cannot_write(f->path, errno);
    f->temp = name;
    if (!f->overwrite) {
        const mode_t mask = umask(0);
        umask(mask);
        f->mode = 0666 & ~mask;
    }
    fchmod(f->fd, f->mode);
    return true;
}

// A file nobody sees, in the target's folder (so on its disk).
int open_reserve(const std::string& folder)
{
    int fd = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string name = folder + "/.quondemo-reserve-XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
    return fd;
}

void give_up_reserve(OutFile* f)
{
    if (f->reserve_fd >= 0) close(f->reserve_fd);
    f->reserve_fd = -1;
    f->reserved = 0;
}

void release(OutFile* f)
{
    if (f->fd >= 0) close(f->fd);
    give_up_reserve(f);
    delete f;
}

// The disk gets the bytes while the recording goes on, a few megabytes at
// a time, so that the flush before the rename has little left to wait for.
constexpr int64_t WRITE_BACK_STEP = 8 << 20;

void start_write_back(OutFile* f)
{
    const off_t at = lseek(f->fd, 0, SEEK_CUR);
    if (at < 0 || at - f->unsynced_from < WRITE_BACK_STEP) return;
    sync_file_range(f->fd, f->unsynced_from, at - f->unsynced_from, SYNC_FILE_RANGE_WRITE);
    f->unsynced_from = at;
}

}  // namespace

OutFile* outfile_create(const char* path, bool overwrite)
{
    if (!path || !*path) return nullptr;
    OutFile* f = new OutFile;
    f->path = path;
    f->overwrite = overwrite;
    if (!check_target(f) || !make_temp(f)) {
        release(f);
        return nullptr;
    }
    mention_earlier_parts(f);
    f->reserve_fd = open_reserve(folder_of(f->target));
    // A disk with less room than the first reserve: what there is.
    for (int64_t size = FIRST_RESERVE; f->reserve_fd >= 0 && size >= 4096; size /= 2)
        if (posix_fallocate(f->reserve_fd, 0, size) == 0) {
            f->reserved = size;
            break;
        }
    return f;
}

bool outfile_write(OutFile* f, const uint8_t* bytes, size_t size)
{
    start_write_back(f);
    while (size > 0) {
        const ssize_t n = write(f->fd, bytes, size);
        if (n > 0) {
            bytes += n;
            size -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == ENOSPC || errno == EDQUOT) && f->reserve_fd >= 0) {
            f->full = true;
            give_up_reserve(f);
            continue;
        }
        if (n == 0) errno = EIO;
        if (errno == ENOSPC || errno == EDQUOT) f->full = true;
        return false;
    }
    return true;
}

int64_t outfile_seek(OutFile* f, int64_t offset, int whence) { return lseek(f->fd, offset, whence); }

int64_t outfile_size(const OutFile* f)
{
    struct stat st = {};
    return fstat(f->fd, &st) == 0 ? st.st_size : -1;
}

bool outfile_keep_reserve(OutFile* f, int64_t bytes)
{
    if (f->full) return false;
    if (bytes <= f->reserved) return true;
    if (f->reserve_fd >= 0 && posix_fallocate(f->reserve_fd, 0, bytes) == 0) {
        f->reserved = bytes;
        return true;
    }
    f->full = true;
    give_up_reserve(f);
    return false;
}

bool outfile_disk_full(const OutFile* f) { return f->full; }

bool outfile_is_stdout(const OutFile* f)
{
    struct stat out = {}, target = {};
    return fstat(STDOUT_FILENO, &out) == 0 && stat(f->target.c_str(), &target) == 0 && out.st_dev == target.st_dev &&
           out.st_ino == target.st_ino;
}

const char* outfile_path(const OutFile* f) { return f->path.c_str(); }
const char* outfile_temp_path(const OutFile* f) { return f->temp.c_str(); }

bool outfile_replaces(const OutFile* f)
{
    struct stat st = {};
    return lstat(f->target.c_str(), &st) == 0;
}

bool outfile_commit(OutFile** file)
{
    if (!file || !*file) return false;
    OutFile* f = *file;
    *file = nullptr;
    bool moved = fsync(f->fd) == 0 || errno == EINVAL;   // EINVAL: a file system that keeps nothing to sync
    int error = moved ? 0 : errno;
    give_up_reserve(f);
    if (moved) {
        if (f->overwrite) {
            moved = rename(f->temp.c_str(), f->target.c_str()) == 0;
        } else {
            // Never over a file that appeared meanwhile.
            moved = renameat2(AT_FDCWD, f->temp.c_str(), AT_FDCWD, f->target.c_str(), RENAME_NOREPLACE) == 0;
            if (!moved && (errno == EINVAL || errno == ENOSYS)) {   // a file system without it: a link fails on a taken name
                moved = link(f->temp.c_str(), f->target.c_str()) == 0;
                if (moved) unlink(f->temp.c_str());
            }
        }
        error = moved ? 0 : errno;
    }
    if (!moved) {
        if (error == EEXIST)
            std::fprintf(stderr, "quondemo: '%s' appeared while recording; the recording is in '%s'\n", f->path.c_str(),
                         f->temp.c_str());
        else
            std::fprintf(stderr, "quondemo: cannot write '%s': %s; the recording is in '%s'\n", f->path.c_str(),
                         std::strerror(error), f->temp.c_str());
    }
    release(f);
    return moved;
}

bool outfile_keep_aside(OutFile** file)
{
    if (!file || !*file) return false;
    OutFile* f = *file;
    *file = nullptr;
    const bool synced = fsync(f->fd) == 0 || errno == EINVAL;
    release(f);
    return synced;
}

void outfile_discard(OutFile** file)
{
    if (!file || !*file) return;
    unlink((*file)->temp.c_str());
    release(*file);
    *file = nullptr;
}
