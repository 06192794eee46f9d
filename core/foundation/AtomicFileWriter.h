#pragma once

#include <cstddef>
#include <filesystem>

#include "core/foundation/FileHandle.h"

// Writes a file whole or not at all: the data goes to a new temporary file in the file's folder,
// which is flushed to the disk and renamed over the file only when everything was written. A
// crash or a failed write never leaves a half-written file; the old one stays as it was. The
// new file keeps the old one's permissions, unless it is opened owner-only. On failure, errno
// tells why.
class CAtomicFileWriter {
public:
    // Who may read the new file: as the old one (or as the process's defaults for a new file),
    // or only its owner, for files that hold passwords.
    enum class Access { AsBefore, OwnerOnly };

    CAtomicFileWriter() = default;
    ~CAtomicFileWriter();
    CAtomicFileWriter(const CAtomicFileWriter&) = delete;
    CAtomicFileWriter& operator=(const CAtomicFileWriter&) = delete;

    bool Open(const std::filesystem::path& path, Access access = Access::AsBefore);
    bool IsOpen() const { return m_file.IsValid(); }
    bool Write(const void* data, size_t size);
    // Flushes, closes and renames the temporary file over the file.
    bool Commit();
    // Closes and removes the temporary file; the file stays as it was.
    void Abandon();

private:
    std::filesystem::path m_path;
    std::filesystem::path m_temporaryPath;
    CFileHandle m_file;
};
