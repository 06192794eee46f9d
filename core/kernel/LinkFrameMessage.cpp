#include "core/kernel/LinkFrameMessage.h"

#include "core/kernel/LinkLimits.h"

#include <utility>

CLinkFrameMessage::CLinkFrameMessage(const CMessage& header, std::shared_ptr<CLinkLimits> limits)
    : CMessage(header.GetId(), header.GetDestinationModule(), header.GetDestinationProcess(),
               header.GetDestinationComputer()),
      m_limits(std::move(limits)) {
    SetSource(header.GetSourceModule(), header.GetSourceProcess(), header.GetSourceComputer());
    SetRequestTag(header.GetRequestTag());
    SetOrigin(header.GetOriginModule(), header.GetOriginProcess(), header.GetOriginComputer());
    // After the source, which gives the message the own version word: the header's one holds.
    SetRouting(header.GetQuery(), header.GetEmptyAnswer(), header.GetReserved(),
               header.GetVersion());
}

CLinkFrameMessage::~CLinkFrameMessage() {
    if (m_held > 0) {
        // The payload goes back to the system first, so that a link that takes the room next
        // never holds it beside this one.
        SetSize(0);
        m_limits->GiveBackHeldRoom(m_held);
    }
}

void CLinkFrameMessage::HoldRoom(size_t bytes) {
    m_held = bytes;
}
