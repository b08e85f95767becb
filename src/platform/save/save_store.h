// SaveStore: the save file on disk. One file ("SaveFile.es3") in the game's data directory, its
// backup (the previous good save, "SaveFile.es3.bak") and the temporary file a write goes
// through ("SaveFile.es3.tmp").
//
// A write never costs the player the last good save:
//   1. the new contents go to the temporary file, which is flushed to the disk;
//   2. the current file, when it is a good save, becomes the backup (a hard link, so the current
//      file stays in place; a copy where links are not possible);
//   3. the temporary file is renamed over the current one (atomic), and the directory flushed.
// A crash before 3 leaves the previous save in place; after it, the new one. Whatever stands at
// the temporary file's name when a write begins is a leftover of ours (a folder, a link, a file
// of a write that died) and is cleared first, with a log line.
//
// The store never writes a file larger than it reads back (maxFileBytes, checked before a file is
// read), so a save it writes can always be loaded.
//
// Writes come from the main thread and from the auto-save manager's writer thread. They never
// overlap: a second writer waits for the first. Each save takes a sequence number when its values
// are captured (BeginSave, main thread); a write whose save is older than one already on disk, or
// than the last Delete, is dropped, so a slow background save cannot overwrite a newer save or
// bring a deleted one back.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace sv {

class SaveStore {
public:
    static constexpr const char* kDefaultFileName = "SaveFile.es3";

    explicit SaveStore(std::string directory, std::string fileName = kDefaultFileName);

    const std::string& directory() const { return directory_; }
    const std::string& path() const { return path_; }
    const std::string& backupPath() const { return backupPath_; }
    const std::string& tempPath() const { return tempPath_; }

    enum class Source { Main, Backup };
    // Reads the current file or the backup. A missing file: false with *exists = false.
    bool Read(Source source, std::string* bytes, bool* exists, std::string* error) const;
    // The loader tells the store whether the file on disk held a good save; only a good save is
    // kept as the backup when the next write replaces it.
    void SetMainIsGood(bool good);

    // Main thread, when a save's values are captured: its place in the order of saves.
    uint64_t BeginSave() { return nextSequence_.fetch_add(1) + 1; }

    enum class WriteResult { Written, Superseded, Failed };
    // Any thread. Writes `bytes` as the save numbered `sequence` (see the file comment). Failures
    // are logged and leave the previous file in place.
    WriteResult Write(uint64_t sequence, std::string_view bytes);

    // Looks at the save's own name before anything is written: a folder there is not ours and is
    // left alone, but no save can be written, so it counts as a failed write at once (the player
    // can be told at the start rather than at the first save). True when the way is clear.
    bool CheckSavePath();

    // Keeps a copy of the current file or the backup beside it as "<name>.damaged-<UTC time>"
    // (or "<name>.bak.damaged-..."): a hard link, a copy where links are not possible. Only the
    // newest kKeptDamagedFiles such copies stay. `keptAs` gets the copy's path (empty when there
    // is no file to keep: a folder in its place is not ours).
    static constexpr size_t kKeptDamagedFiles = 5;
    bool KeepAside(Source source, std::string* keptAs, std::string* error);

    // Removes the save, its backup and any temporary file, and voids every save begun before.
    // Waits for a write in progress. False (logged) when a file could not be removed.
    bool Delete();

    uint64_t writesCompleted() const { return writes_.load(); }
    uint64_t writesFailed() const { return failures_.load(); }
    // Whether the latest write failed, and why (empty when it did not). Any thread.
    bool lastWriteFailed() const { return lastFailed_.load(); }
    std::string lastFailure() const;

    // The largest file read or written; kMaxSaveFileBytes unless a test sets a smaller one.
    size_t maxFileBytes() const { return maxFileBytes_; }
    void SetMaxFileBytesForTesting(size_t bytes) { maxFileBytes_ = bytes; }

    // Tests: called after each step of a write (with the step's name), so a test can stop the
    // program there and see what a crash at that point leaves behind.
    enum class WriteStep { TempWritten, BackupKept, Renamed };
    void SetStepHookForTesting(std::function<void(WriteStep)> hook) { stepHook_ = std::move(hook); }

private:
    bool KeepBackup(std::string* error);
    WriteResult Failed(std::string why);

    std::string directory_;
    std::string path_;
    // Built once: a steady game's saves allocate no file names on the writer thread.
    std::string backupPath_, stagedBackupPath_, tempPath_;
    std::filesystem::path directoryPath_;
    mutable std::mutex writeMutex_;  // one write (or delete) at a time
    bool mainIsGood_ = false;        // guarded by writeMutex_
    uint64_t lastWritten_ = 0;       // guarded by writeMutex_
    uint64_t voidBefore_ = 0;        // guarded by writeMutex_: saves below this were deleted
    std::atomic<uint64_t> nextSequence_{0};
    std::atomic<uint64_t> writes_{0};
    std::atomic<uint64_t> failures_{0};
    std::atomic<bool> lastFailed_{false};
    mutable std::mutex failureMutex_;  // guards lastFailure_ (the write mutex is held for long)
    std::string lastFailure_;
    size_t maxFileBytes_;
    std::function<void(WriteStep)> stepHook_;
};

}  // namespace sv
