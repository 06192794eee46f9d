#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CMessage;

// The onboard replies and delivery states that module 19 passes on to every console. The
// appliance reports each onboard message several times as it travels. A console's onboard window
// shows the latest state of a message, but also keeps from state 0 the time the message went out
// (for the round trip to the display's acknowledgement), from state 1 that the transponder
// receives the feed, from state 2 that it failed, and from state 99 the acknowledgement; any other
// state only shows until the next. So the states of one message (transponder, kind, sequence
// number) that arrive within one batch wait, and a later one replaces a waiting one only when it
// is the same state again or the waiting one only shows; it then takes the later one's place, so
// that the window ends in the state it would have ended in. A reply is the start of a message: it
// is passed on at once, and the waiting states of the same key (an older message whose sequence
// number has come round again) go out before it, so that no state is taken for the newer
// message's.
//
// Threads: the owner's message thread only.
class COnboardStatusRelay {
public:
    using SendFunction = std::function<void(const CMessage&)>;

    explicit COnboardStatusRelay(SendFunction send);
    ~COnboardStatusRelay();
    COnboardStatusRelay(const COnboardStatusRelay&) = delete;
    COnboardStatusRelay& operator=(const COnboardStatusRelay&) = delete;

    // A delivery state: it waits for the end of the batch, in place of the waiting states of the
    // same message that it makes needless. False, and nothing kept, for a state too short to name
    // its message (the caller passes it on as it came).
    bool HoldStatus(const CMessage& status);
    // Whether the state is one of a lap, gap or personal message, which the consoles' onboard
    // windows follow, or too short to tell. The appliance also acknowledges the lap triggers sent
    // to the displays at every passing: a window would take such an acknowledgement for that of
    // the onboard message under the same number, and no console shows them otherwise.
    static bool IsForConsoles(const CMessage& status);
    // A reply: the waiting states of its message go first, then the reply itself. A reply too
    // short to name its message is passed on as it came.
    void PassReply(const CMessage& reply);
    // The batch ends: the waiting states go out in the order in which they came.
    void Flush();
    // Drops the waiting states unsent.
    void Clear();
    size_t GetWaitingCount() const { return m_waiting.size(); }

private:
    struct Key {
        uint32_t transponder = 0;
        uint16_t kind = 0;
        uint8_t sequence = 0;
        bool operator==(const Key&) const = default;
    };
    struct Waiting {
        Key key;
        uint16_t state = 0;
        std::unique_ptr<CMessage> status;
    };
    static bool ReadStatusKey(const CMessage& status, Key& key, uint16_t& state);
    static bool ReadReplyKey(const CMessage& reply, Key& key);

    SendFunction m_send;
    std::vector<Waiting> m_waiting;
};
