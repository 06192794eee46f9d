/*
 * Wraps the system's calls for files and folders, turning their results into error numbers or byte
 * counts. Work on an open file goes through a CFileHandle, with the two descriptor loops beneath
 * the read and write functions taking care of partial transfers. The functions for whole folders
 * walk a CFileSearch from FindFirstFileIn to FindNextFileOrClose, whose null pointer ends the
 * loop, and build each entry's path with JoinPath.
 */
#include "core/foundation/FileFunctions.h"

#include "core/foundation/AtomicFileWriter.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace {

constexpr unsigned char kUtf8Bom[] = {0xEF, 0xBB, 0xBF};

// The system call stands in the argument, so it has run before errno is read here. No other call
// that could change errno should come between the two.
int ErrorOf(bool ok) {
    return ok ? 0 : errno;
}

}  // namespace

std::string JoinPath(const std::string& folder, const std::string& relative) {
    std::string path = folder;
    size_t start = 0;
    // Leading separators are dropped so that the relative part can't restart the path at the root:
    // "data" and "\sub\a.txt" give "data/sub/a.txt". An empty folder leaves a path relative to the
    // current one.
    while (start < relative.size() && (relative[start] == '\\' || relative[start] == '/')) {
        ++start;
    }
    if (!path.empty() && path.back() != '/' && start < relative.size()) {
        path += '/';
    }
    for (size_t i = start; i < relative.size(); ++i) {
        path += relative[i] == '\\' ? '/' : relative[i];
    }
    return path;
}

int OpenFileForRead(CFileHandle& handle, const std::string& name) {
    // The new file is opened before Reset closes the one held so far. When opening fails, the
    // handle ends up invalid rather than keeping its old file.
    handle.Reset(open(name.c_str(), O_RDONLY | O_CLOEXEC));
    return ErrorOf(handle.IsValid());
}

int OpenFileForWrite(CFileHandle& handle, const std::string& name, bool truncate) {
    const int flags = O_RDWR | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    handle.Reset(open(name.c_str(), flags, 0666));
    return ErrorOf(handle.IsValid());
}

void CloseFile(CFileHandle& handle) {
    handle.Reset();
}

bool FileExists(const std::string& name) {
    CFileHandle handle;
    // The local handle closes the file again on return. A folder that can be read counts as well,
    // since opening it read-only succeeds.
    return OpenFileForRead(handle, name) == 0;
}

int ReadFileData(const CFileHandle& handle, void* buffer, int count) {
    if (count < 0) {
        return -1;
    }
    size_t done = 0;
    // A failed read gives -1 even when some bytes had already reached the buffer.
    return ReadAllBytes(handle.Get(), buffer, static_cast<size_t>(count), done)
               ? static_cast<int>(done)
               : -1;
}

bool ReadAllBytes(int fd, void* data, size_t size, size_t& done) {
    auto* bytes = static_cast<char*>(data);
    done = 0;
    while (done < size) {
        // One read may deliver fewer bytes than asked for, so each round asks for the rest, placed
        // behind what has come. A size of 0 succeeds without a read.
        const ssize_t n = read(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

int WriteFileData(const CFileHandle& handle, const void* buffer, int count) {
    if (count < 0) {
        return -1;
    }
    return WriteAllBytes(handle.Get(), buffer, static_cast<size_t>(count)) ? count : -1;
}

bool WriteAllBytes(int fd, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return false;
        }
        if (n == 0) {
            // A write of 0 bytes sets no errno and would repeat forever, so it is made a failure
            // with an error of its own.
            errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

int WriteUtf8Bom(const CFileHandle& handle) {
    // The mark goes to the current position, so this has to be called while the file stands at its
    // start.
    return WriteFileData(handle, kUtf8Bom, sizeof(kUtf8Bom)) == 3 ? 3 : -1;
}

int FlushFile(const CFileHandle& handle) {
    return ErrorOf(fsync(handle.Get()) == 0);
}

int GetFileLength(const CFileHandle& handle, uint32_t& length) {
    struct stat info {};
    if (fstat(handle.Get(), &info) != 0) {
        return errno;
    }
    // The check keeps the cast below from cutting the size down to 32 bits. On either error
    // `length` keeps its value.
    if (info.st_size > static_cast<off_t>(UINT32_MAX)) {
        return EOVERFLOW;
    }
    length = static_cast<uint32_t>(info.st_size);
    return 0;
}

int SeekFile(const CFileHandle& handle, uint32_t offset) {
    return ErrorOf(lseek(handle.Get(), static_cast<off_t>(offset), SEEK_SET) >= 0);
}

int SeekFileEnd(const CFileHandle& handle) {
    return ErrorOf(lseek(handle.Get(), 0, SEEK_END) >= 0);
}

int TruncateFile(const CFileHandle& handle) {
    // Seeking by 0 from the current position moves nothing and only reports it. After writing 10
    // bytes at the start of a 50-byte file, the file is cut to those 10.
    const off_t position = lseek(handle.Get(), 0, SEEK_CUR);
    if (position < 0) {
        return errno;
    }
    return ErrorOf(ftruncate(handle.Get(), position) == 0);
}

int DeleteFileUtf8(const std::string& name) {
    return ErrorOf(unlink(name.c_str()) == 0);
}

int MoveFileUtf8(const std::string& oldName, const std::string& newName) {
    if (renameat2(AT_FDCWD, oldName.c_str(), AT_FDCWD, newName.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // These two errors tell that the kernel or the file system lacks the flag. Others, such as
    // EEXIST, are real results and are passed on.
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // File systems without the atomic form: check first, accepting the small window.
    struct stat info {};
    // A plain rename would replace an existing file, hence this check. lstat doesn't follow links,
    // so even a broken link counts as an existing target.
    if (lstat(newName.c_str(), &info) == 0) {
        return EEXIST;
    }
    return ErrorOf(rename(oldName.c_str(), newName.c_str()) == 0);
}

int ReplaceFileContent(const std::string& name, const void* data, uint32_t size) {
    CAtomicFileWriter writer;
    if (!writer.Open(name) || !writer.Write(data, size) || !writer.Commit()) {
        // The steps stop at the first that fails. If errno is 0 then, EIO stands in, so that a
        // failure never looks like success.
        return errno != 0 ? errno : EIO;
    }
    return 0;
}

std::unique_ptr<CFileSearch> FindFirstFileIn(FindFileData& data, const std::string& folder,
                                             const std::string& pattern) {
    std::unique_ptr<CFileSearch> search = CFileSearch::Open(folder, pattern);
    // A search without a single match is dropped at once, so a caller that gets a pointer also has
    // valid data.
    if (search != nullptr && !search->Next(data)) {
        search.reset();
    }
    return search;
}

int FindNextFileOrClose(FindFileData& data, std::unique_ptr<CFileSearch>& search) {
    if (search != nullptr && search->Next(data)) {
        return 0;
    }
    search.reset();
    return -1;
}

int DeleteMatchingFiles(const std::string& folder, const std::string& pattern) {
    int firstError = 0;
    FindFileData data;
    // The step's result can be ignored, because at the end it resets `search`, which the condition
    // tests.
    for (auto search = FindFirstFileIn(data, folder, pattern); search != nullptr;
         FindNextFileOrClose(data, search)) {
        if (data.isFolder) {
            continue;
        }
        const int error = DeleteFileUtf8(JoinPath(folder, data.name));
        if (firstError == 0) {
            firstError = error;
        }
    }
    return firstError;
}

int CopyFolderFiles(const std::string& sourceFolder, const std::string& targetFolder,
                    const std::string& pattern, bool overwrite) {
    // An existing target is fine. Only the last folder of the path is created, so a missing parent
    // gives -1.
    if (mkdir(targetFolder.c_str(), 0777) != 0 && errno != EEXIST) {
        return -1;
    }
    const auto options = overwrite ? std::filesystem::copy_options::overwrite_existing
                                   : std::filesystem::copy_options::none;
    int firstError = 0;
    FindFileData data;
    for (auto search = FindFirstFileIn(data, sourceFolder, pattern); search != nullptr;
         FindNextFileOrClose(data, search)) {
        if (data.isFolder) {
            continue;
        }
        std::error_code error;
        std::filesystem::copy_file(JoinPath(sourceFolder, data.name),
                                   JoinPath(targetFolder, data.name), options, error);
        // Without `overwrite`, a file that already exists in the target is an error too, so it can
        // become the value returned.
        if (error && firstError == 0) {
            firstError = error.value();
        }
    }
    return firstError;
}

int DeleteFolderFiles(const std::string& folder) {
    // The result isn't needed: rmdir refuses a folder that still holds something. With a subfolder
    // inside, the matching files are deleted all the same and the error of rmdir is returned.
    DeleteMatchingFiles(folder, "*");
    return ErrorOf(rmdir(folder.c_str()) == 0);
}
