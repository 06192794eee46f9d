#pragma once

#include "core/kernel/ComputerId.h"
#include "core/kernel/ConnectionFailure.h"
#include "core/kernel/KernelNotification.h"
#include "core/kernel/ZelMessageQueue.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CKernel;
class CKeyboardHook;
class CKernelInfo;
class CMessage;

// The application's side of the kernel. The kernel posts its notifications here (messages to
// module 0 whose id is the notification); the application drains the queue on its own thread
// and hands each message to Dispatch, which calls the matching operation. Requests to the kernel
// are kernel messages posted to the kernel's queue.
//
// Threads: PostMessage runs on the kernel's thread (and container threads for notification 2),
// so OnMessagePosted may only wake the application's thread. Dispatch and the operations run on
// the application's thread. The requests may be called from any thread.
class CKernelObserver : public CZelMessageQueue {
public:
    CKernelObserver();
    // The application deletes the kernel (DeleteKernel) before its own part of the observer is
    // gone; a kernel still there is deleted here.
    ~CKernelObserver() override;

    // Creates the kernel of the process (its thread starts the services) and keeps it; the
    // requests go to it from then on. Application's thread; once.
    CKernel* StartKernel();
    // The source of the process's key presses for the kernel's hot keys; set before
    // StartKernel. Not owned.
    void SetKeyboardHook(CKeyboardHook* hook) { m_keyboardHook = hook; }
    CKeyboardHook* GetKeyboardHook() const { return m_keyboardHook; }
    CKernel* GetKernel() const { return m_ownedKernel.get(); }
    // After notification 8: saves the kernel's settings, stops its services and closes its
    // links. Application's thread.
    void DeleteKernel();

    void PostMessage(std::unique_ptr<CMessage> message) override;
    // Each message as PostMessage takes it.
    void PostMessages(CMessageList& messages) override { PostEach(messages); }
    virtual void OnMessagePosted() = 0;

    // The application's answers to the notifications; each does nothing unless overridden.
    virtual void OnKernelReady() {}
    virtual void OnModuleMessages(uint16_t module) { (void)module; }
    virtual void OnProcessConnected(uint8_t product, uint32_t processKind, const std::string& host,
                                    ComputerId computer, uint32_t address, uint32_t process);
    virtual void OnConnectionFailed(const ConnectionFailure& failure) { (void)failure; }
    virtual void OnProcessDisconnected(uint8_t product, uint32_t processKind,
                                       const std::string& host, ComputerId computer,
                                       uint32_t address, uint32_t process);
    // The server's clock in whole seconds after a synchronisation, 0 when it failed.
    virtual void OnTimeSynchronised(uint32_t serverSeconds) { (void)serverSeconds; }
    virtual void OnModuleReady(uint16_t module) { (void)module; }
    virtual void OnAllModulesStopped() {}
    // The peer kernel described itself: the link to it can be used.
    virtual void OnConnectionReady(ComputerId computer, uint32_t process);
    virtual void OnVersionMismatch(uint32_t address, uint32_t packageWord, uint8_t product);
    virtual void OnKernelInfo(const CKernelInfo& info) { (void)info; }
    virtual void OnLanguageSelected(uint32_t language) { (void)language; }

    // Reads the notification's payload and calls its operation; an unknown id or a payload that
    // is too short writes a debug line and calls nothing. The caller keeps the message.
    int Dispatch(CMessage& message);

    // Requests to the kernel. Before a kernel is attached they are dropped.
    void OpenConnection(uint32_t address, uint16_t port);
    void CloseAllConnections();
    void StopListening();
    void RequestShutdown(bool forced);
    void SendRequest1012();
    void StartStopModule(uint16_t module, bool start);
    void SelectLanguage(uint32_t language);
    // Sets the server's remote-access password; the server takes it only with the password it
    // holds now (empty when none is set).
    void SendRequest101C(const std::string& password, const std::string& oldPassword);
    void SendRequest1020(int32_t value);
    void SetKtxConnection(bool enabled);
    void SendRequest102A();
    void SendRequest36();

protected:
    // The queue of the kernel that the requests go to (the kernel thread once started).
    void SetKernelQueue(CZelMessageQueue* kernel) { m_kernel = kernel; }

private:
    std::unique_ptr<CMessage> NewRequest(uint16_t id, uint16_t module = 0) const;
    void Send(std::unique_ptr<CMessage> message);

    std::atomic<CZelMessageQueue*> m_kernel{nullptr};
    std::unique_ptr<CKernel> m_ownedKernel;
    CKeyboardHook* m_keyboardHook = nullptr;
};
