// OUTFILE: the file a recording is written to, made so that nothing that
// was there before is lost or cut.
//
// The target must be a plain file name (a colon is a character of it; a
// URL, a folder, a FIFO, a device or a socket is refused), and an existing
// file is replaced only when asked (by a new file: no setuid or setgid bit
// carries over). The bytes go to a temporary file beside
// the target (TARGET.part-XXXXXX) that becomes the target only when the
// recording is finished: a start that fails, a crash or a kill leave the
// target as it was. Space for the file's ending is held back on the disk (a
// reserve, allocated in a hidden file) and given up when a write finds the
// disk full, so that the ending still fits.
//
// Leaves out: what the bytes are (the recorder's muxer writes them).
#pragma once

#include <cstddef>
#include <cstdint>

struct OutFile;

// Checks `path` and creates the temporary file. Refusals print one line on
// standard error and return null: "quondemo: 'PATH': why".
OutFile* outfile_create(const char* path, bool overwrite);

// Writes every byte at the current position. A full disk first gives up the
// reserve and goes on; false (errno set) when the bytes did not all go.
bool outfile_write(OutFile* file, const uint8_t* bytes, size_t size);

// lseek's meanings; -1 with errno on failure.
int64_t outfile_seek(OutFile* file, int64_t offset, int whence);
int64_t outfile_size(const OutFile* file);

// Grows the reserve to at least `bytes`. False when the disk has no room
// for it: the disk is as good as full, and the reserve is given up for the
// ending.
bool outfile_keep_reserve(OutFile* file, int64_t bytes);

// True once the disk was found full (the reserve is then spent).
bool outfile_disk_full(const OutFile* file);

// True when standard output is the target itself, so status lines must go
// elsewhere.
bool outfile_is_stdout(const OutFile* file);

// The target's name as given, and the temporary file's.
const char* outfile_path(const OutFile* file);
const char* outfile_temp_path(const OutFile* file);

// True when a file is at the target now (the commit would replace it).
bool outfile_replaces(const OutFile* file);

// Makes the temporary file the target (flushed to the disk first). False
// with one line on standard error when it cannot (the temporary file then
// stays, and the line names it). Frees and nulls either way.
bool outfile_commit(OutFile** file);

// Leaves the temporary file where it is, flushed to the disk, and the
// target untouched (an unfinished recording that must not replace a good
// file). False when the flush failed. Frees and nulls.
bool outfile_keep_aside(OutFile** file);

// Removes the temporary file; the target is untouched. Frees and nulls.
void outfile_discard(OutFile** file);
