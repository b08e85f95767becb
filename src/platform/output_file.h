// OutputFile: where the program writes what a run produced (its summary, a screenshot), to a file
// or to standard output ("-"). The file is opened when the run starts, so a path that cannot be
// written (a folder, a read-only disk, a closed output) is found before hours of simulation, and
// every write, flush and close afterwards is checked: a full disk or a reader that went away is
// an error, never a silent success.
//
//   OutputFile summary;
//   if (!summary.Open(path, &error)) ...            // at the start
//   if (!summary.Replace(json, &error)) ...         // at the end: the whole contents
//
// POSIX underneath. One thread at a time.
#pragma once

#include <string>
#include <string_view>

namespace sv {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens `path` for writing ("-" = standard output), creating or emptying the file. False,
    // with the reason, when it cannot be written.
    bool Open(const std::string& path, std::string* error);
    // Writes `bytes` as the file's whole contents and makes sure they arrived (a regular file is
    // flushed to the disk). False, with the reason, on any failure.
    bool Replace(std::string_view bytes, std::string* error);
    // Closes the file (standard output stays open). False when the close reported a lost write.
    bool Close(std::string* error);

    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // Whether `path` could be created or replaced now, leaving nothing behind (a file this
    // check created is removed again). False, with the reason, when it cannot.
    static bool CanWrite(const std::string& path, std::string* error);
    // Writes `bytes` to `path` ("-" = standard output) with every step checked.
    static bool WriteWhole(const std::string& path, std::string_view bytes, std::string* error);

private:
    int fd_ = -1;
    bool standardOutput_ = false;
    bool regular_ = false;  // a regular file: emptied before writing, flushed to the disk
    std::string path_;
};

}  // namespace sv
