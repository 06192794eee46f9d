/*
 * Maps a security problem number to the WinINet error name written to the log, where CHttpRequest
 * prints the number beside it, so a number that falls to the default can still be identified.
 */
#include "distribution/online/HttpConnStatus.h"

const char* CHttpConnStatus::SecurityProblemName(uint32_t problem) {
    // Each result is a string literal: it stays valid and is not freed.
    switch (problem) {
        case kProblemCertificateDate:
            return "ERROR_INTERNET_SEC_CERT_DATE_INVALID";
        case kProblemCertificateName:
            return "ERROR_INTERNET_SEC_CERT_CN_INVALID";
        case kProblemHttpToHttpsRedirect:
            return "ERROR_INTERNET_HTTP_TO_HTTPS_ON_REDIR";
        case kProblemHttpsToHttpRedirect:
            return "ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR";
        case kProblemClientCertificateNeeded:
            return "ERROR_INTERNET_CLIENT_AUTH_CERT_NEEDED";
        case kProblemInvalidCertificate:
            return "ERROR_INTERNET_INVALID_CA";
        case kProblemRedirectNeedsConfirmation:
            return "ERROR_HTTP_REDIRECT_NEEDS_CONFIRMATION";
        default:
            return "ERROR_UNKNOWN";
    }
}
