// Durable file operations for the save store and the preferences: whole-file reads, writes that
// reach the disk before they count, atomic replacement, and the game's data directory.
// POSIX underneath. Any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sv {

// The directory the game keeps its files in: $XDG_DATA_HOME/shopvale, else
// $HOME/.local/share/shopvale (the XDG default), else ./shopvale-data.
std::string DefaultDataDirectory();

// Reads the whole file. A missing file is not an error: false with *exists = false. A file larger
// than `maxBytes` is refused before it is read (its size is checked first).
bool ReadWholeFile(const std::string& path, std::string* out, bool* exists, std::string* error,
                   size_t maxBytes = SIZE_MAX);

// Creates or truncates `path`, writes `bytes` and flushes them to the disk (fsync).
bool WriteFileDurably(const std::string& path, std::string_view bytes, std::string* error);

// Flushes a directory's entries (renames, links, removals) to the disk.
bool SyncDirectory(const std::string& directory);

// Writes `path` + ".tmp" durably, then renames it over `path`: a crash leaves the old file or
// the new one, never a mix. Creates the directory when needed.
bool ReplaceFileAtomically(const std::string& path, std::string_view bytes, std::string* error);

// Clears a path that only this program writes to (a temporary file's name): a file or link is
// removed, a folder is removed with everything in it, each with a log line. A missing path is
// success.
bool ClearLeftover(const std::string& path, std::string* error);

// Removes the file; a missing file is success.
bool RemoveFile(const std::string& path, std::string* error);

// The directory part of a path ("." when there is none).
std::string DirectoryOf(const std::string& path);

}  // namespace sv
