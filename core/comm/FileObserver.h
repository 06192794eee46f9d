#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CWFComm;

// One file or folder of a listing of the file server.
struct FileListEntry {
    uint32_t index = 0;
    uint32_t parent = 0xFFFFFFFF;  // the containing folder's index; none for the top level
    std::string name;
    std::string path;   // of the containing folder, relative to the root
    std::string extra;  // always empty
    int32_t depth = 0;
    int32_t folder = 0;
    uint32_t size = 0;  // low 32 bits
    uint32_t time = 0;  // low 32 bits of the last write, 100 ns units since 1601
    template <typename F>
    void Fields(F& f) {
        f(index); f(parent); f(name); f(path); f(extra); f(depth); f(folder); f(size); f(time);
    }
};

// An object that asks the file server for files. Each reply reaches the observer that asked,
// once; an observer that is destroyed first has its requests cancelled, so no reply reaches it.
class CFileObserver {
public:
    CFileObserver() = default;
    CFileObserver(const CFileObserver&) = delete;
    CFileObserver& operator=(const CFileObserver&) = delete;
    virtual ~CFileObserver();

    virtual void OnFileList(int32_t /*request*/, const std::vector<FileListEntry>& /*entries*/) {}
    // The content and the file name when found; empty content and the server's error when not.
    virtual void OnFile(int32_t /*request*/, const std::vector<uint8_t>& /*content*/,
                        int32_t /*found*/, const std::string& /*text*/) {}
    // The answer to a file put: the file name on success, else the error.
    virtual void OnFileStored(int32_t /*request*/, int32_t /*success*/,
                              const std::string& /*text*/) {}
    // The answer to a delete: the deleted file's path on success, else the error.
    virtual void OnFileDeleted(int32_t /*request*/, int32_t /*success*/,
                               const std::string& /*text*/) {}
    virtual void OnFileNotice5(int32_t /*request*/, int32_t /*flag*/, const std::string& /*text*/) {}
    virtual void OnFileNotice6(int32_t /*request*/, int32_t /*flag*/, const std::string& /*text*/) {}
    virtual void OnFileNotice7(int32_t /*request*/, int32_t /*flag*/, const std::string& /*text*/) {}

private:
    friend class CWFComm;
    // The clients holding requests of this observer; each is told when the observer goes.
    std::vector<CWFComm*> m_comms;
};
