/*
 * Replaces the save by staging new bytes in a temporary file and renaming it into place, under one
 * mutex shared by writing, deleting and the good-file flag. A write checks its sequence number
 * first, so a stale save costs no disk work, and renames last. Failing to keep the backup is
 * logged but does not stop the write.
 */
#include "platform/save/save_store.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/log.h"
#include "platform/save/file_io.h"

namespace sv {

SaveStore::SaveStore(std::string directory, std::string fileName)
    : directory_(std::move(directory)), path_(directory_ + "/" + fileName) {}

bool SaveStore::Read(Source source, std::string* bytes, bool* exists, std::string* error) const {
    return ReadWholeFile(source == Source::Main ? path_ : backupPath(), bytes, exists, error);
}

void SaveStore::SetMainIsGood(bool good) {
    std::lock_guard lock(writeMutex_);
    mainIsGood_ = good;
}

bool SaveStore::KeepBackup(std::string* error) {
    const std::string backup = backupPath();
    // link() fails when its target exists, so a leftover staged file is removed first. The old
    // backup stays whole until the rename below.
    const std::string staged = backup + ".new";
    ::unlink(staged.c_str());
    if (::link(path_.c_str(), staged.c_str()) != 0) {
        if (errno == ENOENT) return true;  // nothing to keep yet
        // Some file systems have no hard links: copy instead.
        std::string bytes;
        bool exists = false;
        // A file that vanished after the link attempt counts as nothing to keep; one that exists
        // but cannot be read is a failure.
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
    // With save 7 on disk, 6 and a repeated 7 are dropped.
    if (sequence < voidBefore_ || sequence <= lastWritten_) return WriteResult::Superseded;

    std::error_code ec;
    std::filesystem::create_directories(directory_, ec);
    if (ec) {
        Log::Error("Save not written: cannot create the directory {}: {}", directory_,
                   ec.message());
        return WriteResult::Failed;
    }
    const std::string temp = tempPath();
    std::string error;
    if (!WriteFileDurably(temp, bytes, &error)) {
        ::unlink(temp.c_str());
        Log::Error("Save not written ({}); the previous save is kept", error);
        return WriteResult::Failed;
    }
    if (stepHook_) stepHook_(WriteStep::TempWritten);

    // Only a good save becomes the backup: a damaged file must not push the last good one out.
    if (mainIsGood_ && !KeepBackup(&error))
        Log::Warn("Save: the previous save could not be kept as the backup ({})", error);
    if (stepHook_) stepHook_(WriteStep::BackupKept);

    if (::rename(temp.c_str(), path_.c_str()) != 0) {
        Log::Error("Save not written: cannot rename {} to {}: {}; the previous save is kept", temp,
                   path_, std::strerror(errno));
        ::unlink(temp.c_str());
        return WriteResult::Failed;
    }
    SyncDirectory(directory_);
    // Failed writes return before this point, so they leave the flag and lastWritten_ as they
    // were.
    mainIsGood_ = true;
    lastWritten_ = sequence;
    writes_.fetch_add(1);
    if (stepHook_) stepHook_(WriteStep::Renamed);
    return WriteResult::Written;
}

bool SaveStore::Delete() {
    std::lock_guard lock(writeMutex_);
    // nextSequence_ is the last number handed out. If that is 9, voidBefore_ becomes 10: save 9 is
    // refused, and the next BeginSave returns 10, which passes.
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
