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

    // Security problems; each fails its request before a byte of it reaches that peer.
    // The certificate has expired or is not valid yet.
    static constexpr uint32_t kProblemCertificateDate = 12037;
    // The certificate names another host.
    static constexpr uint32_t kProblemCertificateName = 12038;
    // An http address redirected to https (followed; never reported).
    static constexpr uint32_t kProblemHttpToHttpsRedirect = 12039;
    // An https address redirected to plain http (refused).
    static constexpr uint32_t kProblemHttpsToHttpRedirect = 12040;
    // The server asked for a client certificate.
    static constexpr uint32_t kProblemClientCertificateNeeded = 12044;
    // Any other fault of the certificate, an unknown authority among them.
    static constexpr uint32_t kProblemInvalidCertificate = 12045;
    // A redirection that needs the user's confirmation (never raised here).
    static constexpr uint32_t kProblemRedirectNeedsConfirmation = 12168;

    // The name logs give a problem number; "ERROR_UNKNOWN" for a number not listed above.
    static const char* SecurityProblemName(uint32_t problem);

    virtual void OnStatus(uint32_t code) = 0;
    virtual void OnProgress(uint32_t progress, uint32_t maximum) = 0;
    virtual void OnRequestDone(bool success) = 0;
    virtual void OnRequestStart() = 0;
    virtual void OnSecurityProblem(uint32_t problem) = 0;

protected:
    ~CHttpConnStatus() = default;
};
