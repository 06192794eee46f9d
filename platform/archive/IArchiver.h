#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One member of an archive as its listing names it.
struct ArchiveMember {
    std::string path;  // relative, with '/' between folders, as stored
    bool isFolder = false;
    bool isLink = false;  // a symbolic or hard link, or another special file (device, pipe)
    uint64_t size = 0;
};

// A create or extract run. Its status keeps the archiver's meaning: kArchiveOk, kArchiveWarning
// (done, with something skipped: still a success), kArchiveFatal and above (failed). A run that
// could not start at all ends at once with kArchiveNotStarted.
inline constexpr int kArchiveOk = 0;
inline constexpr int kArchiveWarning = 1;
inline constexpr int kArchiveFatal = 2;
inline constexpr int kArchiveNotStarted = -1;

inline bool IsArchiveSuccess(int status) {
    return status == kArchiveOk || status == kArchiveWarning;
}

class IArchiveOperation {
public:
    virtual ~IArchiveOperation() = default;
    // True once the run has ended; never blocks.
    virtual bool Poll() = 0;
    // Blocks until the run has ended.
    virtual void Wait() = 0;
    // The status once ended (see above); kArchiveNotStarted while running.
    virtual int Status() const = 0;
    // Why the run failed or was refused, for the log; empty on success.
    virtual const std::string& Error() const = 0;
};

// Packs folders into one archive file and unpacks it again. Names of entries and excludes are
// relative to the base or destination folder, with '/' between folders.
class IArchiver {
public:
    virtual ~IArchiver() = default;

    // Whether the archiver's program can be run on this computer.
    virtual bool IsAvailable() const = 0;

    // Packs `entries` (files or folders below `baseDir`) into `archive`, leaving out `excludes`.
    virtual std::unique_ptr<IArchiveOperation> Create(const std::string& archive,
                                                      const std::string& baseDir,
                                                      const std::vector<std::string>& entries,
                                                      const std::vector<std::string>& excludes) = 0;

    // Unpacks `archive` into `destDir`, leaving out the members below `excludes`. The members
    // are listed first: an archive with a member that could land outside `destDir` (an absolute
    // path, a ".." component, a drive letter) or with a link is refused whole, nothing written.
    virtual std::unique_ptr<IArchiveOperation> Extract(
        const std::string& archive, const std::string& destDir,
        const std::vector<std::string>& excludes) = 0;

    // The archive's members; false when the archive cannot be read (error in `error`).
    virtual bool List(const std::string& archive, std::vector<ArchiveMember>& members,
                      std::string& error) = 0;
};
