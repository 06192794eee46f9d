#pragma once

#include "core/kernel/ZelMessageQueue.h"

#include <atomic>
#include <memory>
#include <thread>

// A message queue served by a thread of its own, which hands each message to HandleMessage in
// the order posted. Created stopped; while it does not run, whatever is posted to it is deleted
// at once. A C++ exception that escapes a handler is reported (WriteErrorReport, message 0x3C
// to the report queue) and the loop goes on with the next message.
//
// Derived classes must call Stop in their own destructor, before their part of the object is
// gone: the thread calls their virtual operations until Stop returns.
class CZelMessageThread : public CZelMessageQueue {
public:
    CZelMessageThread();
    ~CZelMessageThread() override;

    // Starts the thread: OnThreadStart, the message loop, OnThreadEnd. False when it runs
    // already. Called by the owner, not from the thread itself.
    bool Start();
    // Makes the loop end after the message it is handling, waits for OnThreadEnd and joins the
    // thread. Messages not yet handled stay queued (OnThreadEnd may drain them) until Clear or
    // the destructor; later posts are deleted. Does nothing when not running. Called by the
    // owner, never from the thread itself.
    void Stop();
    bool IsRunning() const { return m_running.load(std::memory_order_acquire); }

    // Where reports of exceptions in handlers go (normally the kernel); none drops them. Set
    // before Start.
    void SetErrorReportQueue(CZelMessageQueue* queue) { m_reportQueue = queue; }

protected:
    // Run first and last on the thread.
    virtual void OnThreadStart() {}
    virtual void OnThreadEnd() {}
    // The message loop: while running, takes every queued message in turn and hands it to
    // HandleMessage; no lock is held while a handler runs.
    virtual void Run();
    // Takes ownership of the message.
    virtual void HandleMessage(std::unique_ptr<CMessage> message) = 0;

private:
    void ThreadMain();
    // Runs one step of the thread; an exception that escapes it is reported.
    template <typename Step>
    void Guarded(Step&& step);

    std::thread m_thread;
    std::atomic<bool> m_running{false};
    CZelMessageQueue* m_reportQueue = nullptr;
};
