// Serves the online-service stand-in until standard input ends (Ctrl-D) or the process is
// stopped, for trying the console's online outputs by hand. A path without a script answers 404;
// each request is printed as it arrives (method, path, query and body length; never the body).
#include "tests/support/online/OnlineServiceStandIn.h"

#include <poll.h>
#include <unistd.h>

#include <cstdio>

int main() {
    using Endpoint = OnlineServiceStandIn::Endpoint;
    OnlineServiceStandIn standIn;
    std::printf("http:             %s\n", standIn.Url(Endpoint::Http, "/").c_str());
    std::printf("https:            %s\n", standIn.Url(Endpoint::Https, "/").c_str());
    std::printf("https, expired:   %s\n", standIn.Url(Endpoint::HttpsExpired, "/").c_str());
    std::printf("https, other name: %s\n", standIn.Url(Endpoint::HttpsOtherName, "/").c_str());
    std::printf("https, unknown authority: %s\n",
                standIn.Url(Endpoint::HttpsUnknownAuthority, "/").c_str());
    std::printf("TRAMOX_CA_FILE=%s\n", standIn.AuthorityFile().c_str());
    std::fflush(stdout);

    size_t printed = 0;
    for (;;) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 200) > 0) {
            char buffer[256];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
                break;
            }
        }
        const auto requests = standIn.Requests();
        for (; printed < requests.size(); ++printed) {
            const auto& request = requests[printed];
            std::printf("%s %s%s%s (%zu bytes)\n", request.method.c_str(), request.path.c_str(),
                        request.query.empty() ? "" : "?", request.query.c_str(),
                        request.body.size());
        }
        std::fflush(stdout);
    }
    return 0;
}
