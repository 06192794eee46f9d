#pragma once

#include <cstdint>

// What the owner of an online-account connection hears of its requests, on the owner's thread:
// OnRequestStart inside the send; the request's stages (1, 2, 4, 11) and its end (100) through
// OnStatus, never a failure code; OnProgress while the answer arrives; then OnRequestDone, after
// a successful answer was read into the connection's values.
class CDorvikConnStatus {
public:
    virtual void OnStatus(uint32_t code) = 0;
    virtual void OnProgress(uint32_t progress, uint32_t maximum) = 0;
    virtual void OnRequestDone(bool success) = 0;
    virtual void OnRequestStart() = 0;

protected:
    ~CDorvikConnStatus() = default;
};
