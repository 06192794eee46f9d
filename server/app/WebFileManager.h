#pragma once

#include "core/kernel/BaseModule.h"
#include "core/kernel/ModuleDefinition.h"
#include "server/app/FileServerRoot.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

struct FileListEntry;

// Module 1, the file server: lists, sends, stores and deletes the files below the data folder
// for the consoles (points schemes, print templates, tracks, pictures). Every request is
// answered at once from the file system; the module keeps no state. What a request may reach
// is CFileServerRoot's rule; a file over kMaxFileBytes is neither sent nor stored, since it
// travels whole in one message. A file is stored whole or not at all.
//
// Threads: the module's own message thread.
class CWebFileManager : public CBaseModule {
public:
    static constexpr uint16_t kModuleId = 1;
    static constexpr const char* kModuleName = "File Server";
    static constexpr uint64_t kMaxFileBytes = 64ull * 1024 * 1024;
    // Folders below this depth are not listed: a listing stays bounded whatever the tree holds.
    static constexpr int32_t kMaxListDepth = 64;

    // Serves the package's data folder.
    CWebFileManager();
    explicit CWebFileManager(const std::filesystem::path& root);
    ~CWebFileManager() override;

    std::unique_ptr<CMessage> HandleMessage(CMessage& message) override;
    void NotifyClients(const CMessage& message, uint32_t flag) override;

    std::unique_ptr<CMessage> OnListFolder(CMessage& message);
    std::unique_ptr<CMessage> OnGetFile(CMessage& message);
    std::unique_ptr<CMessage> OnPutFile(CMessage& message);
    std::unique_ptr<CMessage> OnDeleteFile(CMessage& message);

private:
    void ListFolder(const std::filesystem::path& folder, const std::string& relative,
                    uint32_t parent, int32_t depth, bool top, std::vector<FileListEntry>& entries);
    // The answer with flag 0 and the text.
    static std::unique_ptr<CMessage> Failure(const CMessage& request, uint32_t number,
                                             const std::string& text);
    void LogRefusal(const CMessage& request, const std::string& name, const std::string& why);
    void LogMalformed(const CMessage& request);

    CFileServerRoot m_root;
};

// The file server's registration.
ModuleDefinition GetFileServerModuleInfo();
