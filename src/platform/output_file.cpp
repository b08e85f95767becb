#include "platform/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace sv {

namespace {

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Standard output must be open for writing, and a pipe must still have its reader.
bool CheckStandardOutput(std::string* error) {
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
    if (flags < 0) {
        if (error) *error = Errno("standard output is not open");
        return false;
    }
    if ((flags & O_ACCMODE) == O_RDONLY) {
        if (error) *error = "standard output is open for reading only";
        return false;
    }
    pollfd p{STDOUT_FILENO, POLLOUT, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLERR | POLLNVAL))) {
        if (error) *error = "nobody reads standard output (its pipe is closed)";
        return false;
    }
    return true;
}

bool WriteAll(int fd, std::string_view bytes, const std::string& label, std::string* error) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd p{fd, POLLOUT, 0};  // a non-blocking output: wait until it takes more
            if (::poll(&p, 1, -1) >= 0 || errno == EINTR) continue;
        }
        if (error) *error = n == 0 ? "cannot write " + label + ": nothing was written"
                                   : Errno("cannot write " + label);
        return false;
    }
    return true;
}

}  // namespace

OutputFile::~OutputFile() {
    Close(nullptr);
}

bool OutputFile::Open(const std::string& path, std::string* error) {
    Close(nullptr);
    path_ = path;
    if (path == "-") {
        if (!CheckStandardOutput(error)) return false;
        std::fflush(stdout);  // anything printed through stdio goes first
        fd_ = STDOUT_FILENO;
        standardOutput_ = true;
    } else {
        fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd_ < 0) {
            if (error) *error = Errno("cannot open " + path + " for writing");
            return false;
        }
        standardOutput_ = false;
    }
    struct stat st {};
    regular_ = ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    return true;
}

bool OutputFile::Replace(std::string_view bytes, std::string* error) {
    const std::string label = standardOutput_ ? std::string("standard output") : path_;
    if (fd_ < 0) {
        if (error) *error = "cannot write " + (path_.empty() ? std::string("a file") : label) +
                            ": it is not open";
        return false;
    }
    if (standardOutput_) {
        std::fflush(stdout);
        if (!CheckStandardOutput(error)) return false;
    } else if (regular_ && (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0)) {
        if (error) *error = Errno("cannot empty " + label);
        return false;
    }
    if (!WriteAll(fd_, bytes, label, error)) return false;
    // Space a file system only reserves at the flush (NFS, some full disks) fails here.
    if (regular_ && ::fsync(fd_) != 0) {
        if (error) *error = Errno("cannot flush " + label);
        return false;
    }
    return true;
}

bool OutputFile::Close(std::string* error) {
    if (fd_ < 0) return true;
    const int fd = fd_;
    fd_ = -1;
    if (standardOutput_) return true;
    if (::close(fd) != 0) {
        if (error) *error = Errno("cannot close " + path_);
        return false;
    }
    return true;
}

bool OutputFile::CanWrite(const std::string& path, std::string* error) {
    if (path == "-") return CheckStandardOutput(error);
    struct stat st {};
    const bool existed = ::stat(path.c_str(), &st) == 0;
    if (existed && S_ISDIR(st.st_mode)) {
        if (error) *error = "cannot write " + path + ": it is a folder";
        return false;
    }
    if (existed && S_ISFIFO(st.st_mode)) {
        // Opening a pipe for writing waits for its reader: ask for the right only.
        if (::access(path.c_str(), W_OK) == 0) return true;
        if (error) *error = Errno("cannot write " + path);
        return false;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = Errno("cannot open " + path + " for writing");
        return false;
    }
    ::close(fd);
    if (!existed) ::unlink(path.c_str());
    return true;
}

bool OutputFile::WriteWhole(const std::string& path, std::string_view bytes, std::string* error) {
    OutputFile out;
    return out.Open(path, error) && out.Replace(bytes, error) && out.Close(error);
}

}  // namespace sv
