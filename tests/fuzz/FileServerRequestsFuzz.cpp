// Feeds requests to the file server module as a client would send them: a byte that picks the
// request, then its payload. The module must refuse what is short or corrupt without crashing
// or reading outside the message, answer every well-formed request with the client's request
// number first, and never reach outside its folder: a name it serves has no ".." part and no
// absolute form, and the files outside the folder stay as they were.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/comm/FileServerMessageIds.h"
#include "core/comm/FileServerPayloads.h"
#include "core/kernel/Message.h"
#include "server/app/FileServerRoot.h"
#include "server/app/WebFileManager.h"
#include "tests/fuzz/FuzzTarget.h"

using namespace FileServerMessageIds;
namespace fs = std::filesystem;

namespace {

constexpr uint16_t kIds[] = {FS_ListFiles, FS_GetFile, FS_PutFile, FS_DeleteFile};
constexpr const char* kSentinel = "must stay";

// A data folder with a few files, beside a folder the server must never touch.
struct Folders {
    Folders() {
        base = fs::temp_directory_path() / ("tramox-fuzz-files-" + std::to_string(getpid()));
        fs::create_directories(base / "data" / "Points" / "Club");
        fs::create_directories(base / "data" / "Config");
        fs::create_directories(base / "outside");
        std::ofstream(base / "data" / "Points" / "a.xml") << "points";
        std::ofstream(base / "data" / "Config" / "Server.xml") << kSentinel;
        std::ofstream(base / "outside" / "secret.txt") << kSentinel;
        std::error_code error;
        fs::create_symlink(base / "outside", base / "data" / "Points" / "escape", error);
    }
    ~Folders() {
        std::error_code error;
        fs::remove_all(base, error);
    }
    fs::path Data() const { return base / "data"; }
    fs::path base;
};

Folders& TheFolders() {
    static Folders folders;
    return folders;
}

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The seed of one request: the picking byte and the payload.
std::string Record(size_t pick, const CVxBuffer& payload) {
    std::string record(1, static_cast<char>(pick));
    record.append(reinterpret_cast<const char*>(payload.GetData()), payload.GetLength());
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Folders& folders = TheFolders();
    FuzzInput input(data, size);
    const uint16_t id = kIds[input.Byte() % 4];
    const std::string payload = input.Rest();

    CWebFileManager server(folders.Data().string() + "/");
    // Its log lines go nowhere.
    CBaseModule::KernelHooks hooks;
    hooks.kernelSendMessage = [](std::unique_ptr<CMessage>) { return 1u; };
    server.Bind(reinterpret_cast<CModuleContainer*>(&server), CWebFileManager::kModuleId,
                std::move(hooks));
    CMessage request(id, CWebFileManager::kModuleId, 1, 0);
    request.PutBytes(payload.data(), payload.size());
    request.Rewind();
    std::unique_ptr<CMessage> reply = server.HandleMessage(request);

    // A request that reads whole is answered, with its number first.
    CVxBuffer copy(static_cast<uint32_t>(payload.size()) + 1);
    copy.PutBytes(payload.data(), payload.size());
    copy.Rewind();
    FileRequest head;
    const bool whole = id == FS_PutFile ? FilePutRequest().ReadFrom(copy) : head.ReadFrom(copy);
    if (whole) {
        FUZZ_CHECK(reply != nullptr);
    }
    if (reply) {
        reply->Rewind();
        uint32_t number = 0;
        FUZZ_CHECK(!reply->GetUInt32(number).Failed());
        copy.Rewind();
        uint32_t asked = 0;
        copy.GetUInt32(asked);
        FUZZ_CHECK(number == asked);
        reply->Rewind();
        if (id == FS_ListFiles) {
            FileListReply list;
            FUZZ_CHECK(list.ReadFrom(*reply));
        } else {
            FileAnswer answer;
            FUZZ_CHECK(answer.ReadFrom(*reply));
        }
    }

    // What the rule lets through stays inside the folder.
    copy.Rewind();
    FileRequest named;
    if (named.ReadFrom(copy)) {
        const CFileServerRoot root(folders.Data());
        const CFileServerRoot::Resolved resolved = root.Resolve(named.folder, named.name);
        if (resolved.allowed) {
            FUZZ_CHECK(named.folder == CFileServerRoot::kServedFolder);
            const std::string framed = "/" + resolved.relative + "/";
            FUZZ_CHECK(framed.find("/../") == std::string::npos);
            FUZZ_CHECK(resolved.relative.empty() || resolved.relative.front() != '/');
            FUZZ_CHECK(root.IsServed(resolved.path));
        }
    }
    FUZZ_CHECK(Read(folders.Data() / "Config" / "Server.xml") == kSentinel);
    FUZZ_CHECK(Read(folders.base / "outside" / "secret.txt") == kSentinel);
    return 0;
}

std::vector<std::string> MakeFuzzSeeds() {
    const std::vector<std::string> names = {"",
                                            "Points",
                                            "Points\\a.xml",
                                            "Points/Club",
                                            "..\\..\\Config\\Server.xml",
                                            "Config\\Server.xml",
                                            "/etc/passwd",
                                            "C:\\x.xml",
                                            "Points\\escape\\secret.txt",
                                            "Points\\new.xml"};
    std::vector<std::string> seeds;
    for (const std::string& name : names) {
        for (size_t pick = 0; pick < 4; ++pick) {
            CVxBuffer payload(256);
            if (kIds[pick] == FS_PutFile) {
                FilePutRequest put;
                put.header.request = 9;
                put.header.folder = 1;
                put.header.name = name;
                put.header.overwrite = 1;
                put.content = {'x', 'y'};
                put.WriteTo(payload);
            } else {
                FileRequest request;
                request.request = 9;
                request.folder = 1;
                request.name = name;
                request.WriteTo(payload);
            }
            seeds.push_back(Record(pick, payload));
            // Cut short, and with a length beyond the bytes.
            std::string whole = seeds.back();
            seeds.push_back(whole.substr(0, whole.size() - 1));
            seeds.push_back(whole.substr(0, 5) +
                            std::string("\x01\x00\x00\x00\xFF\xFF\xFF\x7F", 8));
        }
    }
    return seeds;
}
