#pragma once

class CDecoderConnection;

// Hears of every change of a decoder connection attempt: its state, its countdown restarted, a
// device found. User interface thread.
class CConnectionObserver {
public:
    virtual ~CConnectionObserver() = default;
    virtual void OnConnectionChanged(const CDecoderConnection& connection) = 0;
};
