#pragma once

#include "core/kernel/KernelObserver.h"
#include "core/kernel/Message.h"
#include "core/kernel/ZelMessageQueue.h"

#include <cstdint>
#include <memory>
#include <vector>

// An application's side of the kernel with no kernel behind it: the requests it makes queue up
// for the test to read. Test thread.
class RecordingKernelObserver : public CKernelObserver {
public:
    RecordingKernelObserver() { SetKernelQueue(&m_kernel); }
    void OnMessagePosted() override {}

    // The requests made since the last call, oldest first.
    std::vector<std::unique_ptr<CMessage>> Take() {
        std::vector<std::unique_ptr<CMessage>> messages;
        while (auto message = m_kernel.GetMessage(false)) {
            messages.push_back(std::move(message));
        }
        return messages;
    }
    // Their ids.
    std::vector<uint16_t> Ids() {
        std::vector<uint16_t> ids;
        for (const auto& message : Take()) {
            ids.push_back(message->GetId());
        }
        return ids;
    }

private:
    CZelMessageQueue m_kernel;
};
