#pragma once

#include "core/comm/FileObserver.h"
#include "core/foundation/PayloadFields.h"

#include <cstdint>
#include <string>
#include <vector>

// Payloads of the file server's messages (module 1); the console's client and the server read
// and write them through these types. Every request starts with the client's request number
// and every reply carries it back first.

// FS_ListFiles (the name is the sub-path), FS_GetFile and FS_DeleteFile from a client.
struct FileRequest : CPayload<FileRequest> {
    uint32_t request = 0;
    uint32_t folder = 0;
    std::string name;
    template <typename F>
    void Fields(F& f) {
        f(request);
        f(folder);
        f(name);
    }
};

// FS_PutFile up to the content, so that a reader can look at the content's length before it
// takes the bytes.
struct FilePutHeader : CPayload<FilePutHeader> {
    uint32_t request = 0;
    uint32_t folder = 0;
    std::string name;
    int32_t unused = 0;
    int32_t overwrite = 0;
    template <typename F>
    void Fields(F& f) {
        f(request);
        f(folder);
        f(name);
        f(unused);
        f(overwrite);
    }
};

// FS_PutFile whole.
struct FilePutRequest : CPayload<FilePutRequest> {
    FilePutHeader header;
    std::vector<uint8_t> content;
    template <typename F>
    void Fields(F& f) {
        header.Fields(f);
        f(content);
    }
};

// The FS_ListFiles answer.
struct FileListReply : CPayload<FileListReply> {
    uint32_t request = 0;
    std::vector<FileListEntry> entries;
    template <typename F>
    void Fields(F& f) {
        f(request);
        f.List(entries);
    }
};

// The FS_PutFile and FS_DeleteFile answers, and FS_GetFile's when there is no file: the flag
// (1 done, 0 not) and a text (the name or path when done, else the error).
struct FileAnswer : CPayload<FileAnswer> {
    uint32_t request = 0;
    int32_t flag = 0;
    std::string text;
    template <typename F>
    void Fields(F& f) {
        f(request);
        f(flag);
        f(text);
    }
};

// The FS_GetFile answer with the file: flag 1, the name as requested and the content.
struct FileContentReply : CPayload<FileContentReply> {
    uint32_t request = 0;
    int32_t flag = 1;
    std::string name;
    std::vector<uint8_t> content;
    template <typename F>
    void Fields(F& f) {
        f(request);
        f(flag);
        f(name);
        f(content);
    }
};
