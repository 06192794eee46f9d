/*
 * Drives a message queue from a thread of its own, between Start and Stop. Two flags end the loop:
 * m_running is checked before each message, and the queue's accepting flag wakes a thread that
 * sleeps on an empty queue. ThreadMain then runs the end step and Stop joins.
 */
#include "core/kernel/ZelMessageThread.h"

#include "core/kernel/AlternateSignalStack.h"
#include "core/kernel/ErrorReport.h"
#include "core/kernel/Message.h"

#include <cassert>
#include <utility>

CZelMessageThread::CZelMessageThread() {
    SetAccepting(false);
}

CZelMessageThread::~CZelMessageThread() {
    Stop();
    if (m_thread.joinable()) {
        // Destroyed by its own thread, against the rules: the thread must not outlive the
        // object by ending the process.
        m_thread.detach();
    }
}

bool CZelMessageThread::Start() {
    if (IsRunning()) {
        return false;
    }
    // Assigning to a std::thread that is still joinable would end the process.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    // Both flags must be set before the thread exists, or Run could find the queue closed and
    // return at once.
    m_running.store(true, std::memory_order_release);
    SetAccepting(true);
    m_thread = std::thread(&CZelMessageThread::ThreadMain, this);
    return true;
}

void CZelMessageThread::Stop() {
    assert(!m_thread.joinable() || m_thread.get_id() != std::this_thread::get_id());
    if (m_running.exchange(false, std::memory_order_acq_rel)) {
        SetAccepting(false);
    }
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

template <typename Step>
void CZelMessageThread::Guarded(Step&& step) {
    try {
        step();
    } catch (...) {
        WriteErrorReport(std::current_exception(), m_reportQueue);
    }
}

void CZelMessageThread::ThreadMain() {
    // Lets a stack overflow on this thread still be reported.
    CAlternateSignalStack signalStack;
    Guarded([this] { OnThreadStart(); });
    // Not guarded as a whole: an override must contain its own exceptions.
    Run();
    Guarded([this] { OnThreadEnd(); });
}

void CZelMessageThread::Run() {
    MessageList batch;
    while (WaitAndTakeAll(batch)) {
        while (!batch.IsEmpty()) {
            if (!IsRunning()) {
                // If Stop comes during the second of five messages, the last three go back for
                // OnThreadEnd or Clear.
                PutBack(batch);
                return;
            }
            std::unique_ptr<CMessage> message = batch.PopFront();
            message->Rewind();
            Guarded([&] { HandleMessage(std::move(message)); });
        }
    }
}
