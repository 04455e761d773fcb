// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

#include <sys/types.h>

#include <string>
#include <string_view>

// Writes all of `size` bytes to `fd`, retrying after EINTR (unless a stop was asked for
// meanwhile) and after partial writes. Returns 0, or the errno of the failure.
int WriteAll(int fd, const char* data, size_t size);

// Lines for standard output (the trace and the printer's notes), buffered and written whole.
// Once a write fails (e.g. EPIPE: the reader went away) the output is broken: it asks the
// printer to stop and drops everything after.
class LineOutput {
public:
    explicit LineOutput(int fd) : fd_(fd) {}
    ~LineOutput() { Flush(); }
    // Appends one line; writes out when enough is buffered.
    void Line(std::string_view line);
    // Writes out what is buffered. Returns false once the output is broken.
    bool Flush();
    bool Broken() const { return error_ != 0; }
    int Error() const { return error_; }

private:
    int fd_;
    int error_ = 0;
    std::string buffer_;
};

// Appends every received byte to a file. A file that cannot be opened is refused at start; a
// write that fails later is reported once, and nothing more is recorded after it.
class RawRecorder {
public:
    RawRecorder() = default;
    RawRecorder(const RawRecorder&) = delete;
    RawRecorder& operator=(const RawRecorder&) = delete;
    ~RawRecorder();
    // "" on success, else why the file cannot be written.
    std::string Open(const std::string& path);
    // "" on success; the failure's description the first time a write fails.
    std::string Write(std::string_view bytes);

private:
    std::string path_;
    int fd_ = -1;
    long long written_ = 0;
};

// Writes receipt previews as DIR/job-NNN.png. The folder is created if need be and checked at
// start by creating (and removing) a file in it, so that a folder that cannot be written is
// refused then, for root as for anyone. A run never overwrites a preview: its numbering goes on
// after the highest job-NNN.png the folder holds at start, and a file that appears under the
// next name meanwhile (another printer writing there) is left alone and that preview fails. A
// preview is written whole or not at all: a file appears under its name only complete, and a
// failed write leaves nothing behind.
class PreviewWriter {
public:
    PreviewWriter() = default;
    PreviewWriter(const PreviewWriter&) = delete;
    PreviewWriter& operator=(const PreviewWriter&) = delete;
    ~PreviewWriter();
    // "" on success, else why previews cannot be written into `dir`.
    std::string Prepare(const std::string& dir);
    // Where this run's previews go, for the start of the trace: "previews of this run:
    // DIR/job-004.png on (earlier previews in DIR, up to job-003.png, are kept)".
    std::string Announcement() const;
    // The next preview's path.
    std::string NextPath() const;
    // Writes `image` to NextPath() and moves on to the next number. Returns "" on success or
    // the reason it was not written.
    std::string Write(const QImage& image);
    // Writes `image`, a receipt still in progress, to NextPath() without moving on: a later
    // WriteInProgress() or Write() replaces it.
    std::string WriteInProgress(const QImage& image);
    // Skips a number (a receipt whose preview is not written).
    void Skip() { ++written_; }

private:
    std::string PathOf(int number) const;
    std::string Store(const QImage& image, bool inProgress);
    bool IsInProgress(const std::string& path) const;
    void ForgetInProgress();

    std::string dir_;
    mode_t umask_ = 022;
    int earlier_ = 0;     // the highest number in the folder at start
    int written_ = 0;     // the number last written or skipped
    int inProgress_ = -1; // the file written for the receipt in progress, held open
};
