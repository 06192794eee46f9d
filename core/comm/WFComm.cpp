/*
 * Sends file requests to the file server and matches each reply to its observer by a request
 * number. A request is built with the next number, Send uses that number up and files the observer
 * under it, and HandleMessage decodes the reply, takes the observer out of the table and calls it.
 * OnServerConnection must have set a server before a request can go out. The client and its
 * observers point at each other without owning, so whichever dies first removes itself from the
 * other.
 */
#include "core/comm/WFComm.h"

#include "core/comm/CommMessages.h"
#include "core/comm/FileServerMessageIds.h"
#include "core/comm/FileServerPayloads.h"
#include "core/foundation/PayloadFields.h"
#include "core/kernel/BaseModule.h"
#include "core/kernel/Message.h"
#include "core/model/RecordMessages.h"

#include <algorithm>
#include <utility>

using namespace FileServerMessageIds;

namespace {

constexpr uint16_t kFileServerModule = 1;
// Two indexes, three empty texts, depth, flag, size, time.
constexpr uint32_t kEntryMinSize = 4 + 4 + 3 * 4 + 4 + 4 + 4 + 4;

}  // namespace

CFileObserver::~CFileObserver() {
    // The client removes itself from m_comms while cancelling.
    while (!m_comms.empty()) {
        m_comms.back()->CancelRequests(this);
    }
}

CWFComm::CWFComm(CBaseModule* owner) : m_owner(owner) {}

CWFComm::~CWFComm() {
    // An observer with several open requests comes up more than once; erasing again does nothing.
    // The observers are not told that their requests have ended.
    for (auto& [request, observer] : m_requests) {
        std::erase(observer->m_comms, this);
    }
}

void CWFComm::CancelRequests(CFileObserver* observer) {
    // A reply that still arrives for a dropped request finds no entry in HandleMessage and is
    // ignored.
    std::erase_if(m_requests, [observer](const auto& entry) { return entry.second == observer; });
    std::erase(observer->m_comms, this);
}

void CWFComm::OnServerConnection(uint16_t moduleId, uint32_t processId, uint64_t computerId,
                                 bool connected) {
    if (moduleId != kFileServerModule) {
        return;
    }
    if (!connected) {
        // Both ids must match, so losing some other file server leaves the current one set.
        // Requests already waiting stay in the table.
        if (processId == m_process && computerId == m_computer) {
            m_process = kNoProcess;
            m_computer = 0x7FFFFFFFFFFFFFFF;
        }
        return;
    }
    // The first server wins: a second one that connects meanwhile is neither used nor remembered.
    if (m_process == kNoProcess) {
        m_process = processId;
        m_computer = computerId;
    }
}

std::unique_ptr<CMessage> CWFComm::NewRequest(uint16_t id, uint32_t folder,
                                              const std::string& text) {
    // Send turns this null into -1, so the request methods need no test of their own.
    if (m_process == kNoProcess) {
        return nullptr;
    }
    auto message = std::make_unique<CMessage>(id, kFileServerModule, m_process, m_computer);
    FileRequest request;
    // The number is used here but advanced only in Send, so a message must be sent before the next
    // is built, or both would carry the same number.
    request.request = m_nextRequest;
    request.folder = folder;
    request.name = text;
    request.WriteTo(*message);
    return message;
}

int32_t CWFComm::Send(std::unique_ptr<CMessage> message, CFileObserver* observer) {
    if (!message || m_owner == nullptr) {
        return -1;
    }
    const uint32_t request = m_nextRequest++;
    m_owner->KernelSendMessage(std::move(message));
    // Without an observer the request still goes out, but nothing is filed and its reply is
    // dropped.
    if (observer != nullptr) {
        m_requests[request] = observer;
        // The client is listed once, however many requests the observer has open.
        if (std::find(observer->m_comms.begin(), observer->m_comms.end(), this) ==
            observer->m_comms.end()) {
            observer->m_comms.push_back(this);
        }
    }
    return static_cast<int32_t>(request);
}

int32_t CWFComm::RequestFileList(uint32_t folder, const std::string& subPath,
                                 CFileObserver* observer) {
    return Send(NewRequest(FS_ListFiles, folder, subPath), observer);
}

int32_t CWFComm::RequestFile(uint32_t folder, const std::string& name, CFileObserver* observer) {
    return Send(NewRequest(FS_GetFile, folder, name), observer);
}

int32_t CWFComm::DeleteFile(uint32_t folder, const std::string& name, CFileObserver* observer) {
    return Send(NewRequest(FS_DeleteFile, folder, name), observer);
}

int32_t CWFComm::PutFile(uint32_t folder, const std::string& name, CFileObserver* observer,
                         int32_t unused, int32_t overwrite, const std::vector<uint8_t>& content) {
    // Tested here because this message is built without NewRequest, which makes the same test for
    // the others.
    if (m_process == kNoProcess) {
        return -1;
    }
    auto message =
        std::make_unique<CMessage>(FS_PutFile, kFileServerModule, m_process, m_computer);
    // FilePutRequest's fields, written without copying the content.
    FilePutHeader header;
    // As in NewRequest, this is the number that Send is about to use up.
    header.request = m_nextRequest;
    header.folder = folder;
    header.name = name;
    header.unused = unused;
    header.overwrite = overwrite;
    header.WriteTo(*message);
    message->PutByteVector(content);
    return Send(std::move(message), observer);
}

CFileObserver* CWFComm::TakeObserver(uint32_t request) {
    const auto found = m_requests.find(request);
    if (found == m_requests.end()) {
        return nullptr;
    }
    CFileObserver* observer = found->second;
    m_requests.erase(found);
    // The link to this client lasts until the observer's last request: with 4 and 5 open, taking 4
    // keeps it and taking 5 removes it.
    const bool more = std::any_of(m_requests.begin(), m_requests.end(),
                                  [observer](const auto& entry) { return entry.second == observer; });
    if (!more) {
        std::erase(observer->m_comms, this);
    }
    return observer;
}

int CWFComm::HandleMessage(CMessage& message) {
    const uint16_t id = message.GetId();
    if (id != FS_ListFiles && id != FS_GetFile && id != FS_PutFile && id != FS_DeleteFile) {
        // A reply carries the same message id as the request it answers.
        ReportUnhandledMessage(message);
        return 0;
    }
    uint32_t request = 0;
    message.GetUInt32(request);
    if (message.Failed()) {
        LogRefusedMessage(m_owner, message, "file server");
        return 0;
    }
    // The whole reply is read before the request leaves the table: a short one keeps it.
    std::vector<FileListEntry> entries;
    int32_t flag = 0;
    std::string text;
    std::vector<uint8_t> content;
    if (id == FS_ListFiles) {
        uint32_t count = 0;
        // The smallest entry takes 4 + 4 + 12 + 4 + 4 + 4 + 4 = 36 bytes. The list is sized only
        // once the count has been accepted.
        if (ReadCappedCount(message, count, kEntryMinSize)) {
            entries.resize(count);
            CPayloadReader reader(message);
            for (FileListEntry& entry : entries) {
                entry.Fields(reader);
            }
        }
    } else {
        message.GetInt32(flag).GetString(text);
        // File bytes are read only for a fetch whose flag is 1; the other replies end with the
        // text.
        if (id == FS_GetFile && flag == 1) {
            message.GetByteVector(content);
        }
    }
    if (message.Failed()) {
        LogRefusedMessage(m_owner, message, "file server");
        return 0;
    }
    // The entry is gone before the callback runs, so a repeated reply finds nobody, and the
    // callback may send new requests or destroy the observer: nothing below uses it again.
    CFileObserver* observer = TakeObserver(request);
    if (observer == nullptr) {
        return 0;
    }
    switch (id) {
        case FS_ListFiles:
            observer->OnFileList(static_cast<int32_t>(request), entries);
            break;
        case FS_GetFile:
            observer->OnFile(static_cast<int32_t>(request), flag == 1 ? content : std::vector<uint8_t>{},
                             flag, text);
            break;
        case FS_PutFile:
            observer->OnFileStored(static_cast<int32_t>(request), flag, text);
            break;
        default:
            observer->OnFileDeleted(static_cast<int32_t>(request), flag, text);
            break;
    }
    return 0;
}
