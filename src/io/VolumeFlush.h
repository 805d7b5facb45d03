// Making many new files durable with one flush of their file system, instead of one flush per file.
// A flush per file makes the file system commit its journal once per file; for a package of
// thousands of short files that commit, not the writing, is most of the work.
#pragma once

#include <filesystem>

namespace oravi {

// Who makes a new file durable: the file itself as it is finished, or a VolumeFlush of the folder
// it lies in, before anything relies on the file.
enum class FileFlush : bool { eachFile, byVolume };

// A descriptor on a folder, opened before the files it is to flush are written: the system reports
// a failed write-back to a flush only through descriptors opened before the failure.
class VolumeFlush {
public:
    // Opens `folder`; the platform's error on failure.
    explicit VolumeFlush(std::filesystem::path folder);
    ~VolumeFlush();  // closes without reporting
    VolumeFlush(const VolumeFlush&) = delete;
    VolumeFlush& operator=(const VolumeFlush&) = delete;

    // Writes every file and folder entry of the folder's file system to the disk and waits for it;
    // fails with the platform's error when that, or an earlier write-back since the folder was
    // opened, failed.
    void flush();

private:
    std::filesystem::path folder_;
    int descriptor_ = -1;
};

}  // namespace oravi
