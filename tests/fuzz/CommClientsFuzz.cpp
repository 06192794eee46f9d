// Feeds arbitrary messages to every comm client as if a server module had sent them: the readers
// must refuse what is short or corrupt without crashing, reading outside the message or
// allocating for a count the bytes cannot hold.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/comm/DMComm.h"
#include "core/comm/DatafeedComm.h"
#include "core/comm/DisplayComm.h"
#include "core/comm/J6DataComm.h"
#include "core/comm/TwoWayComm.h"
#include "core/comm/WFComm.h"
#include "core/kernel/Message.h"

namespace {

// The clients live across inputs, so that records held from one message meet the next.
struct Clients {
    CDMComm decoderManager{nullptr, 0};
    C2WayComm twoWay{nullptr};
    CJ6DataComm j6{nullptr};
    CDisplayComm displays{nullptr};
    CDatafeedComm feeds{nullptr, 32};
    CWFComm files{nullptr};
};

}  // namespace

// First byte: which client; next two: the message id; the rest: the payload.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Clients* clients = new Clients();
    if (size < 3) {
        return 0;
    }
    const uint16_t id = static_cast<uint16_t>(data[1] | (data[2] << 8));
    CMessage message(id, 0x38, 0, 0);
    message.PutBytes(data + 3, size - 3);
    message.Rewind();
    switch (data[0] % 6) {
        case 0:
            clients->decoderManager.HandleMessage(message);
            break;
        case 1:
            clients->twoWay.HandleMessage(message);
            break;
        case 2:
            clients->j6.HandleMessage(message);
            break;
        case 3:
            clients->displays.HandleMessage(message);
            break;
        case 4:
            clients->feeds.HandleMessage(message);
            break;
        default:
            clients->files.HandleMessage(message);
            break;
    }
    return 0;
}
