#pragma once

#include "core/model/DMCommInterface.h"

#include <cstddef>
#include <functional>
#include <cstdint>
#include <memory>
#include <vector>

class CDMDecoderList;

// A client of the virtual decoder manager for tests: its messages go to module 3 of a made-up
// server, its observers are those the test adds, and its decoders are those of a decoder list
// the test names.
class FakeDMComm : public CDMCommInterface {
public:
    static constexpr uint16_t kDecoderManagerModule = 3;
    static constexpr uint32_t kServerProcess = 4242;
    static constexpr uint64_t kServerComputer = 0x00112233445566;

    std::unique_ptr<CMessage> NewMessage(uint16_t id) override;
    void ForEachObserver(const std::function<void(CDMCommObserver&)>& call) override;
    void AddObserver(CDMCommObserver* observer) override;
    void RemoveObserver(CDMCommObserver* observer) override;
    CDMDecoder* FindDecoder(uint32_t decoderId) override;

    std::vector<CDMCommObserver*> m_observers;
    CDMDecoderList* m_decoders = nullptr;
};
