#include "platform/save/save_store.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fmt/format.h>

#include "platform/log.h"
#include "platform/save/file_io.h"
#include "platform/save/save_format.h"

namespace sv {

SaveStore::SaveStore(std::string directory, std::string fileName)
    : directory_(std::move(directory)),
      path_(directory_ + "/" + fileName),
      backupPath_(path_ + ".bak"),
      stagedBackupPath_(backupPath_ + ".new"),
      tempPath_(path_ + ".tmp"),
      directoryPath_(directory_),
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
    const std::string& backup = backupPath_;
    const std::string& staged = stagedBackupPath_;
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
    std::filesystem::create_directories(directoryPath_, ec);
    if (ec)
        return Failed(fmt::format("cannot create the directory {}: {}", directory_, ec.message()));
    const std::string& temp = tempPath_;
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

namespace {

// "20261231T055755Z": sorts as the moments do.
std::string UtcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

}  // namespace

bool SaveStore::CheckSavePath() {
    std::error_code ec;
    if (!std::filesystem::is_directory(path_, ec)) return true;
    const std::string why = fmt::format("{} is a folder, not a save file", path_);
    Log::Error("Saves cannot be written: {}", why);
    {
        std::lock_guard lock(failureMutex_);
        lastFailure_ = why;
    }
    lastFailed_.store(true);
    return false;
}

bool SaveStore::KeepAside(Source source, std::string* keptAs, std::string* error) {
    std::lock_guard lock(writeMutex_);
    const std::string from = source == Source::Main ? path_ : backupPath();
    if (keptAs) keptAs->clear();
    std::error_code notFile;
    if (!std::filesystem::is_regular_file(from, notFile)) return true;  // nothing of ours to keep
    const std::string stem = from + ".damaged-" + UtcStamp();
    std::string to;
    bool kept = false;
    for (int n = 1; n < 100 && !kept; ++n) {
        to = n == 1 ? stem : fmt::format("{}-{}", stem, n);
        if (::link(from.c_str(), to.c_str()) == 0) {
            kept = true;
        } else if (errno != EEXIST) {
            // Some file systems have no hard links: copy instead.
            std::string bytes;
            bool exists = false;
            if (!ReadWholeFile(from, &bytes, &exists, error)) return false;
            if (std::error_code ec; std::filesystem::exists(to, ec)) continue;
            if (!WriteFileDurably(to, bytes, error)) return false;
            kept = true;
        }
    }
    if (!kept) {
        if (error) *error = "no free name for " + stem;
        return false;
    }
    SyncDirectory(directory_);
    if (keptAs) *keptAs = to;

    // The newest few are enough to see what went wrong.
    std::vector<std::string> aside;
    std::error_code ec;
    const std::string fileName = std::filesystem::path(path_).filename().string();
    for (const auto& entry : std::filesystem::directory_iterator(directory_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(fileName, 0) == 0 && name.find(".damaged-") != std::string::npos)
            aside.push_back(name);
    }
    auto stamp = [](const std::string& name) { return name.substr(name.find(".damaged-")); };
    std::sort(aside.begin(), aside.end(),
              [&](const std::string& a, const std::string& b) { return stamp(a) < stamp(b); });
    for (size_t i = 0; i + kKeptDamagedFiles < aside.size(); ++i) {
        std::string ignored;
        RemoveFile(directory_ + "/" + aside[i], &ignored);
    }
    return true;
}

bool SaveStore::Delete() {
    std::lock_guard lock(writeMutex_);
    voidBefore_ = nextSequence_.load() + 1;
    mainIsGood_ = false;
    bool ok = true;
    for (const std::string& p : {path_, backupPath_, tempPath_, stagedBackupPath_}) {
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
