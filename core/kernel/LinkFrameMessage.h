#pragma once

#include "core/kernel/Message.h"

#include <cstddef>
#include <memory>

class CLinkLimits;

// A message received over a link whose room was counted against the receive memory of all links
// (a frame larger than the link's receive buffer): the room stays counted until the message is
// deleted, wherever it went meanwhile, so that what the modules still hold and what the links are
// receiving never pass the limit together.
class CLinkFrameMessage final : public CMessage {
public:
    // The message with the header fields of `header` (its id, addresses, tag, origin, version
    // and flags) and an empty payload.
    CLinkFrameMessage(const CMessage& header, std::shared_ptr<CLinkLimits> limits);
    // Gives the payload's memory back, then its room.
    ~CLinkFrameMessage() override;
    CLinkFrameMessage(const CLinkFrameMessage&) = delete;
    CLinkFrameMessage& operator=(const CLinkFrameMessage&) = delete;

    // The frame is whole: the room counted for it (CLinkLimits::HoldReceiveRoom) is now this
    // message's to give back.
    void HoldRoom(size_t bytes);

private:
    std::shared_ptr<CLinkLimits> m_limits;
    size_t m_held = 0;
};
