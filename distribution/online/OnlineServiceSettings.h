#pragma once

#include <string>

// Where the online services are, read once for each connection or output that uses them. An
// empty address leaves what needs it idle.
struct COnlineServiceSettings {
    // Scheme and host of the results service, no path: the base of every relative page.
    std::string serverName;
    // The login page below the base; the code page number is appended.
    std::string uploadLoginURL = "upload/login.jsp?acp=";
    // The live-timing feed's address.
    std::string liveTimingURL;
    // The live-results pages' host.
    std::string liveResultsURL;
    // The package upload and its progress, below the base.
    std::string servletUploadURL = "servlet/upload?UploadID=";
    std::string uploadProgressURL = "upload/uploadProgress2.jsp";
    // The offline upload form's base, ending in "/"; empty: the results service's base and "/".
    std::string offlineUploadBaseURL;
    // The page where a new account is registered.
    std::string accountRegistrationURL;
};
