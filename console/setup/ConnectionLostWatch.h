#pragma once

#include <cstddef>

// When the connection-lost dialog shows or hides itself, polled every second with the number of
// decoders whose connection is lost: only a change of that number since the last poll acts, so
// that a dialog the operator closed stays closed until another decoder is lost or one comes back,
// and a loss and return between two polls goes unseen. Qt-free.
class ConnectionLostWatch {
public:
    enum class Action { kNone, kShow, kHide };

    Action Poll(size_t lost, bool visible);
    size_t GetSeen() const { return m_seen; }

private:
    size_t m_seen = 0;
};
