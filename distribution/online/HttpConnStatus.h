#pragma once

#include <cstdint>

// What the owner of an HTTP request hears of it. For one request, in this order:
// OnRequestStart (inside Send); OnStatus and OnProgress while it runs; OnStatus with
// kStatusFinished or kStatusFailed; OnRequestDone. OnSecurityProblem may come before the end.
// Every call comes on the thread of the request's owner.
class CHttpConnStatus {
public:
    // Status codes: the request's stages, then its end.
    static constexpr uint32_t kStatusSendingRequest = 11;
    static constexpr uint32_t kStatusBeginningData = 4;
    static constexpr uint32_t kStatusDownloadingData = 5;
    static constexpr uint32_t kStatusFinished = 100;
    static constexpr uint32_t kStatusFailed = 101;
    // Security problem: the server's certificate could not be verified.
    static constexpr uint32_t kProblemInvalidCertificate = 12045;

    virtual void OnStatus(uint32_t code) = 0;
    virtual void OnProgress(uint32_t progress, uint32_t maximum) = 0;
    virtual void OnRequestDone(bool success) = 0;
    virtual void OnRequestStart() = 0;
    virtual void OnSecurityProblem(uint32_t problem) = 0;

protected:
    ~CHttpConnStatus() = default;
};
