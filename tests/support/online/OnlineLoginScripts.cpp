#include "tests/support/online/OnlineLoginScripts.h"

#include "tests/support/FreePort.h"

namespace OnlineLoginScripts {

OnlineServiceStandIn::Script LoginScript(Login login) {
    switch (login) {
        case Login::kAccept:
            return IniAnswer({{"General", {{"LoggedIn", "1"}, {"Connected", "1"}}}});
        case Login::kRefuse:
            return IniAnswer({{"General", {{"LoggedIn", "0"}, {"Failure", "WRONGPASSWORD"}}}});
        case Login::kNotAnOrganisation:
            return IniAnswer({{"General", {{"LoggedIn", "0"}, {"Failure", "NOTANORGANIZATION"}}}});
        case Login::kNoTrailingLineFeed:
            // IniAnswer ends each line with CRLF, so this body is written out to leave the last
            // one off.
            return {200, "[General]\r\nLoggedIn=1"};
        case Login::kHtmlPage:
            return {200, "<html><body>Service unavailable</body></html>\n[General]\nLoggedIn=1\n"};
        case Login::kNoLoginState:
            return IniAnswer({{"General", {{"Connected", "1"}}}});
        case Login::kServerError:
            return {500, "[General]\nLoggedIn=1\n"};
    }
    return {};
}

// A section "General" with the entry "LoggedIn", "1" becomes "[General]\r\nLoggedIn=1\r\n".
OnlineServiceStandIn::Script IniAnswer(const std::vector<Section>& sections) {
    std::string body;
    for (const auto& [name, entries] : sections) {
        body += "[" + name + "]\r\n";
        for (const auto& [key, value] : entries) {
            body += key + "=" + value + "\r\n";
        }
    }
    return {200, body};
}

std::string ClosedPortAddress() {
    return "http://127.0.0.1:" + std::to_string(FreeLoopbackPort());
}

}  // namespace OnlineLoginScripts
