#pragma once

#include "core/comm/FileObserver.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CBaseModule;
class CMessage;

// The console's client of the server's file server (module 1): lists, fetches, stores and
// deletes shared files and hands each reply to the object that asked. Everything happens on the
// owner module's thread.
class CWFComm {
public:
    static constexpr uint32_t kNoProcess = 0xFFFFFFFF;

    explicit CWFComm(CBaseModule* owner);
    // The module the client sends and logs through; not owned.
    CBaseModule* GetOwner() const { return m_owner; }
    virtual ~CWFComm();
    CWFComm(const CWFComm&) = delete;
    CWFComm& operator=(const CWFComm&) = delete;

    // Each returns the request number, or -1 (nothing sent) while there is no server.
    int32_t RequestFileList(uint32_t folder, const std::string& subPath, CFileObserver* observer);
    int32_t RequestFile(uint32_t folder, const std::string& name, CFileObserver* observer);
    int32_t DeleteFile(uint32_t folder, const std::string& name, CFileObserver* observer);
    int32_t PutFile(uint32_t folder, const std::string& name, CFileObserver* observer,
                    int32_t unused, int32_t overwrite, const std::vector<uint8_t>& content);

    // Only module 1 counts: a lost link clears the server, a new one is taken when none is set.
    void OnServerConnection(uint16_t moduleId, uint32_t processId, uint64_t computerId,
                            bool connected);
    virtual int HandleMessage(CMessage& message);

    // Drops every request of the observer; called by a dying observer.
    void CancelRequests(CFileObserver* observer);
    size_t GetPendingCount() const { return m_requests.size(); }
    uint32_t GetServerProcess() const { return m_process; }

private:
    std::unique_ptr<CMessage> NewRequest(uint16_t id, uint32_t folder, const std::string& text);
    int32_t Send(std::unique_ptr<CMessage> message, CFileObserver* observer);
    // The observer of the reply's request, taken out of the table; null when none waits.
    CFileObserver* TakeObserver(uint32_t request);

    CBaseModule* m_owner;
    uint32_t m_process = kNoProcess;
    uint64_t m_computer = 0x7FFFFFFFFFFFFFFF;
    uint32_t m_nextRequest = 0;
    std::map<uint32_t, CFileObserver*> m_requests;  // not owned
};
