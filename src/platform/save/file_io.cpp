#include "platform/save/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/log.h"
#if defined(__EMSCRIPTEN__)
#include <emscripten.h>
#endif

namespace sv {

namespace {
// Reads errno, so callers build the message before close or unlink can overwrite it.
std::string Errno(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + std::strerror(errno);
}
}  // namespace

std::string DefaultDataDirectory() {
    // Relative XDG values are to be ignored, as the XDG rules say.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/shopvale";
    if (const char* home = std::getenv("HOME"); home && home[0])
        return std::string(home) + "/.local/share/shopvale";
    return "shopvale-data";
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // For "/a.json" the part before the slash is empty, so the root is named explicitly;
    // "d/a.json" gives "d".
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool ReadWholeFile(const std::string& path, std::string* out, bool* exists, std::string* error,
                   size_t maxBytes) {
    out->clear();
    *exists = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return false;
        *exists = true;
        if (error) *error = Errno("cannot open", path);
        return false;
    }
    *exists = true;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && uint64_t(info.st_size) > maxBytes) {
        if (error)
            *error = path + " is " + std::to_string(info.st_size) + " bytes, more than " +
                     std::to_string(maxBytes) + " can be read";
        ::close(fd);
        return false;
    }
    char buf[16384];
    for (;;) {
        if (out->size() > maxBytes) {  // grew while being read, or not a plain file
            if (error) *error = path + " is more than " + std::to_string(maxBytes) + " bytes";
            ::close(fd);
            return false;
        }
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error) *error = Errno("cannot read", path);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out->append(buf, size_t(n));
    }
    ::close(fd);
    return true;
}

bool WriteFileDurably(const std::string& path, std::string_view bytes, std::string* error) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = Errno("cannot create", path);
        return false;
    }
    size_t done = 0;
    // write may take fewer bytes than asked: if 4096 of 10000 go out, the next round sends the
    // remaining 5904 from offset 4096.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (error) *error = Errno("cannot write", path);
            ::close(fd);
            return false;
        }
        done += size_t(n);
    }
    // The data must be on the disk before the caller renames the file, or a crash could leave the
    // new name on incomplete contents.
    if (::fsync(fd) != 0) {
        if (error) *error = Errno("cannot flush", path);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        if (error) *error = Errno("cannot close", path);
        return false;
    }
    return true;
}

bool SyncDirectory(const std::string& directory) {
#if defined(__EMSCRIPTEN__)
    // In the browser the files live in memory; the page copies them to IndexedDB from here.
    EM_ASM({
        if (Module["flushStorage"]) Module["flushStorage"]();
    });
#endif
    const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    const std::string dir = DirectoryOf(path);
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        if (error) *error = "cannot create the directory " + dir + ": " + ec.message();
        return false;
    }
    // Kept in the target's own directory because rename cannot cross file systems.
    const std::string temp = path + ".tmp";
    if (!WriteFileDurably(temp, bytes, error)) {
        ::unlink(temp.c_str());
        return false;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        if (error) *error = Errno("cannot rename " + temp + " to", path);
        ::unlink(temp.c_str());
        return false;
    }
    // The new file is already in place, so the result of this sync does not change the return
    // value.
    SyncDirectory(dir);
    return true;
}

bool ClearLeftover(const std::string& path, std::string* error) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return errno == ENOENT;
    if (!S_ISDIR(info.st_mode)) {
        if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
        if (error) *error = Errno("cannot remove the leftover", path);
        return false;
    }
    std::error_code ec;
    const auto removed = std::filesystem::remove_all(path, ec);
    if (ec) {
        if (error) *error = "cannot remove the leftover folder " + path + ": " + ec.message();
        return false;
    }
    Log::Warn("Removed the leftover folder {} ({} entries) that stood where a save is written",
              path, removed);
    return true;
}

bool RemoveFile(const std::string& path, std::string* error) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    if (error) *error = Errno("cannot remove", path);
    return false;
}

}  // namespace sv
