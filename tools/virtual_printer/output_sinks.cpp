// SPDX-License-Identifier: MIT
#include "tools/virtual_printer/output_sinks.h"

#include "tools/virtual_printer/stop_signal.h"

#include <QBuffer>

#include <algorithm>
#include <utility>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr size_t kLineBuffer = 64 * 1024;

std::string Reason(int error) {
    return std::strerror(error);
}

// The number of a preview's file name ("job-012.png": 12), 0 for any other name.
int PreviewNumber(const std::string& name) {
    constexpr std::string_view kStart = "job-";
    constexpr std::string_view kEnd = ".png";
    if (name.size() < kStart.size() + 3 + kEnd.size() || !name.starts_with(kStart) ||
        !name.ends_with(kEnd)) {
        return 0;
    }
    const std::string digits =
        name.substr(kStart.size(), name.size() - kStart.size() - kEnd.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return 0;
    }
    return std::stoi(digits);
}

// The highest preview number among the files in `dir`.
int HighestPreviewNumber(const std::string& dir) {
    int highest = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, error)) {
        highest = std::max(highest, PreviewNumber(entry.path().filename().string()));
    }
    return highest;
}

} // namespace

int WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            // A signal while blocked: go on writing, unless it asked to stop (a reader that
            // does not read must not keep the printer from stopping).
            if (errno == EINTR && !StopRequested()) {
                continue;
            }
            return errno;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return 0;
}

void LineOutput::Line(std::string_view line) {
    if (Broken()) {
        return;
    }
    buffer_.append(line);
    buffer_ += '\n';
    if (buffer_.size() >= kLineBuffer) {
        Flush();
    }
}

bool LineOutput::Flush() {
    if (!Broken() && !buffer_.empty()) {
        error_ = WriteAll(fd_, buffer_.data(), buffer_.size());
        if (Broken()) {
            RequestStop();
        }
    }
    buffer_.clear();
    return !Broken();
}

RawRecorder::~RawRecorder() {
    if (fd_ >= 0) {
        close(fd_);
    }
}

std::string RawRecorder::Open(const std::string& path) {
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        return "cannot write the raw file " + path + ": " + Reason(errno);
    }
    path_ = path;
    return {};
}

std::string RawRecorder::Write(std::string_view bytes) {
    if (fd_ < 0) {
        return {};
    }
    if (const int error = WriteAll(fd_, bytes.data(), bytes.size()); error != 0) {
        close(fd_);
        fd_ = -1;
        return "writing the raw file " + path_ + " failed (" + Reason(error) + "); the " +
               std::to_string(written_) + " bytes before are recorded, nothing after";
    }
    written_ += static_cast<long long>(bytes.size());
    return {};
}

std::string PreviewWriter::Prepare(const std::string& dir) {
    const std::string refused = "cannot write previews into " + dir + ": ";
    std::error_code error;
    if (fs::exists(dir, error) && !fs::is_directory(dir, error)) {
        return refused + "it is not a directory";
    }
    if (fs::create_directories(dir, error); error) {
        return refused + error.message();
    }
    std::string probe = (fs::path(dir) / ".virtual-printer-probe-XXXXXX").string();
    const int fd = mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) {
        return refused + Reason(errno);
    }
    close(fd);
    unlink(probe.c_str());
    dir_ = dir;
    umask_ = umask(0); // read once, at start, while no other thread runs
    umask(umask_);
    earlier_ = HighestPreviewNumber(dir);
    written_ = earlier_;
    return {};
}

std::string PreviewWriter::Announcement() const {
    std::string text = "previews of this run: " + PathOf(earlier_ + 1) + " on";
    if (earlier_ > 0) {
        text += " (earlier previews in " + dir_ + ", up to " +
                fs::path(PathOf(earlier_)).filename().string() + ", are kept)";
    }
    return text;
}

std::string PreviewWriter::PathOf(int number) const {
    char name[32];
    std::snprintf(name, sizeof name, "job-%03d.png", number);
    return (fs::path(dir_) / name).string();
}

std::string PreviewWriter::NextPath() const {
    return PathOf(written_ + 1);
}

PreviewWriter::~PreviewWriter() {
    ForgetInProgress();
}

std::string PreviewWriter::Write(const QImage& image) {
    std::string error = Store(image, false);
    ++written_;
    return error;
}

std::string PreviewWriter::WriteInProgress(const QImage& image) {
    return Store(image, true);
}

void PreviewWriter::ForgetInProgress() {
    if (inProgress_ >= 0) {
        close(inProgress_);
        inProgress_ = -1;
    }
}

// Whether `path` is the file written for the receipt in progress. Its descriptor is held open,
// so that its inode cannot be freed and given to another program's file of that name.
bool PreviewWriter::IsInProgress(const std::string& path) const {
    struct stat ours {};
    struct stat there {};
    return inProgress_ >= 0 && fstat(inProgress_, &ours) == 0 && lstat(path.c_str(), &there) == 0 &&
           there.st_dev == ours.st_dev && there.st_ino == ours.st_ino;
}

// Puts the PNG at NextPath() whole: written to a hidden file of its own first, then given the
// name if the name is free, or renamed over the file this writer put there for the same
// receipt. Any other file of that name (another program's) stays. With `inProgress` the file is
// remembered as the receipt's, to be replaced.
std::string PreviewWriter::Store(const QImage& image, bool inProgress) {
    const std::string path = NextPath();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (image.isNull() || !image.save(&buffer, "PNG")) {
        return "the image could not be encoded";
    }
    std::string temporary = (fs::path(dir_) / ".job-XXXXXX").string();
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        return Reason(errno);
    }
    // As a file made with open(..., 0644) would be (a temporary file is made private).
    int error = fchmod(fd, 0644 & ~umask_) == 0 ? 0 : errno;
    if (error == 0) {
        error = WriteAll(fd, png.constData(), static_cast<size_t>(png.size()));
    }
    if (!inProgress && close(std::exchange(fd, -1)) != 0 && error == 0) {
        error = errno;
    }
    if (error == 0 && (IsInProgress(path) ? rename(temporary.c_str(), path.c_str())
                                          : link(temporary.c_str(), path.c_str())) != 0) {
        error = errno;
    }
    unlink(temporary.c_str()); // after a rename there is nothing left of that name
    ForgetInProgress();
    if (error != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return error == EEXIST ? "another program wrote a file of that name meanwhile; it is kept"
                               : Reason(error);
    }
    inProgress_ = fd;
    return {};
}
