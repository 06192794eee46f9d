#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/foundation/FileHandle.h"
#include "core/foundation/FileSearch.h"

// Thin wrappers over the system's files and folders. Names are UTF-8 paths. Unless said
// otherwise a function returns 0 on success or the system's error number, and never throws.

// Joins a folder and a relative path written with "\" or "/" separators into a path of this
// system; a separator between them is added only when the folder doesn't end in one.
std::string JoinPath(const std::string& folder, const std::string& relative);

// Opens an existing file for reading.
int OpenFileForRead(CFileHandle& handle, const std::string& name);
// Opens a file for reading and writing, creating it when it is missing; with `truncate` an
// existing file is emptied first.
int OpenFileForWrite(CFileHandle& handle, const std::string& name, bool truncate);
void CloseFile(CFileHandle& handle);
// True when the file can be opened for reading.
bool FileExists(const std::string& name);

// The bytes read (fewer only at the end of the file), or -1.
int ReadFileData(const CFileHandle& handle, void* buffer, int count);
// The bytes written (all of them), or -1.
int WriteFileData(const CFileHandle& handle, const void* buffer, int count);
// Reads from the descriptor until `size` bytes have come or the file ends, going on after
// interruptions; `done` tells how many came. False, with errno set, when a read fails.
bool ReadAllBytes(int fd, void* data, size_t size, size_t& done);
// Writes all the bytes to the descriptor, going on after interruptions; false, with errno set,
// when a write fails. It uses nothing but write, so that a signal handler may call it.
bool WriteAllBytes(int fd, const void* data, size_t size);
// Writes EF BB BF; 3 or -1.
int WriteUtf8Bom(const CFileHandle& handle);
// Writes the file's data through to the disk.
int FlushFile(const CFileHandle& handle);
// The length of the file; the position stays. EOVERFLOW for files of 4 GiB and more.
int GetFileLength(const CFileHandle& handle, uint32_t& length);
int SeekFile(const CFileHandle& handle, uint32_t offset);
int SeekFileEnd(const CFileHandle& handle);
// Makes the current position the end of the file.
int TruncateFile(const CFileHandle& handle);
int DeleteFileUtf8(const std::string& name);
// Renames or moves a file or folder; an existing target is not replaced (EEXIST).
int MoveFileUtf8(const std::string& oldName, const std::string& newName);

// Replaces the file's content whole: the bytes go to a new file in the same folder, which is
// flushed to the disk and then renamed over the old one, so that a crash leaves either the old
// or the new content. Returns 0 or the system's error; on failure the old file stays.
int ReplaceFileContent(const std::string& name, const void* data, uint32_t size);

// Starts a search for the entries of a folder that match the pattern and gives the first one;
// nullptr when the folder can't be read or nothing matches.
std::unique_ptr<CFileSearch> FindFirstFileIn(FindFileData& data, const std::string& folder,
                                             const std::string& pattern);
// 0 and the next entry; -1 at the end, after closing the search (the pointer becomes null).
int FindNextFileOrClose(FindFileData& data, std::unique_ptr<CFileSearch>& search);

// Deletes every file (not folder) of the folder that matches the pattern; a failure doesn't stop
// the others. Returns 0 or the error of the first failure.
int DeleteMatchingFiles(const std::string& folder, const std::string& pattern);
// Creates the target folder (-1 when that fails for another reason than its existing), then
// copies every matching file of the source folder into it under its own name, replacing existing
// files only with `overwrite`. Failures don't stop the others; 0 or the first failure's error.
int CopyFolderFiles(const std::string& sourceFolder, const std::string& targetFolder,
                    const std::string& pattern, bool overwrite);
// Deletes the folder's files, then the folder; 0 when the folder is gone, else the error of its
// removal.
int DeleteFolderFiles(const std::string& folder);
