#include "platform/save/save_store.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include <fmt/format.h>

#include "platform/log.h"
#include "platform/save/file_io.h"
#include "platform/save/save_format.h"

namespace sv {

SaveStore::SaveStore(std::string directory, std::string fileName)
    : directory_(std::move(directory)),
      path_(directory_ + "/" + fileName),
      maxFileBytes_(kMaxSaveFileBytes) {}

bool SaveStore::Read(Source source, std::string* bytes, bool* exists, std::string* error) const {
    return ReadWholeFile(source == Source::Main ? path_ : backupPath(), bytes, exists, error,
                         maxFileBytes_);
}

std::string SaveStore::lastFailure() const {
    std::lock_guard lock(failureMutex_);
    return lastFailure_;
}

SaveStore::WriteResult SaveStore::Failed(std::string why) {
    Log::Error("Save not written: {}; the previous save is kept", why);
    {
        std::lock_guard lock(failureMutex_);
        lastFailure_ = std::move(why);
    }
    failures_.fetch_add(1);
    lastFailed_.store(true);
    return WriteResult::Failed;
}

void SaveStore::SetMainIsGood(bool good) {
    std::lock_guard lock(writeMutex_);
    mainIsGood_ = good;
}

bool SaveStore::KeepBackup(std::string* error) {
    const std::string backup = backupPath();
    const std::string staged = backup + ".new";
    if (!ClearLeftover(staged, error)) return false;
    if (::link(path_.c_str(), staged.c_str()) != 0) {
        if (errno == ENOENT) return true;  // nothing to keep yet
        // Some file systems have no hard links: copy instead.
        std::string bytes;
        bool exists = false;
        if (!ReadWholeFile(path_, &bytes, &exists, error)) return !exists;
        if (!WriteFileDurably(staged, bytes, error)) {
            ::unlink(staged.c_str());
            return false;
        }
    }
    if (::rename(staged.c_str(), backup.c_str()) != 0) {
        if (error) *error = "cannot rename " + staged + ": " + std::strerror(errno);
        ::unlink(staged.c_str());
        return false;
    }
    return true;
}

SaveStore::WriteResult SaveStore::Write(uint64_t sequence, std::string_view bytes) {
    std::lock_guard lock(writeMutex_);
    if (sequence < voidBefore_ || sequence <= lastWritten_) return WriteResult::Superseded;
    if (bytes.size() > maxFileBytes_)
        return Failed(fmt::format("it would be {} bytes, more than a save may be ({})",
                                  bytes.size(), maxFileBytes_));

    std::error_code ec;
    std::filesystem::create_directories(directory_, ec);
    if (ec)
        return Failed(fmt::format("cannot create the directory {}: {}", directory_, ec.message()));
    const std::string temp = tempPath();
    std::string error;
    if (!ClearLeftover(temp, &error)) return Failed(error);
    if (!WriteFileDurably(temp, bytes, &error)) {
        ::unlink(temp.c_str());
        return Failed(error);
    }
    if (stepHook_) stepHook_(WriteStep::TempWritten);

    // Only a good save becomes the backup: a damaged file must not push the last good one out.
    if (mainIsGood_ && !KeepBackup(&error))
        Log::Warn("Save: the previous save could not be kept as the backup ({})", error);
    if (stepHook_) stepHook_(WriteStep::BackupKept);

    if (::rename(temp.c_str(), path_.c_str()) != 0) {
        const int why = errno;
        ::unlink(temp.c_str());
        return Failed(why == EISDIR || why == ENOTEMPTY || why == EEXIST
                          ? fmt::format("{} is a folder, not a save file", path_)
                          : fmt::format("cannot rename {} to {}: {}", temp, path_,
                                        std::strerror(why)));
    }
    SyncDirectory(directory_);
    mainIsGood_ = true;
    lastWritten_ = sequence;
    writes_.fetch_add(1);
    lastFailed_.store(false);
    if (stepHook_) stepHook_(WriteStep::Renamed);
    return WriteResult::Written;
}

bool SaveStore::Delete() {
    std::lock_guard lock(writeMutex_);
    voidBefore_ = nextSequence_.load() + 1;
    mainIsGood_ = false;
    bool ok = true;
    for (const std::string& p : {path_, backupPath(), tempPath(), backupPath() + ".new"}) {
        std::string error;
        if (!RemoveFile(p, &error)) {
            Log::Error("Save: {}", error);
            ok = false;
        }
    }
    SyncDirectory(directory_);
    return ok;
}

}  // namespace sv
