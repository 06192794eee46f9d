#pragma once

#include "tests/support/online/OnlineServiceStandIn.h"

#include <string>
#include <utility>
#include <vector>

// The results service's answers as the stand-in plays them: the login page's answers and the
// "[Section]"/"key=value" answers of its other pages.
namespace OnlineLoginScripts {

// The login page's path on the stand-in (the query names the code page).
inline constexpr const char* kLoginPath = "/upload/login.jsp";

enum class Login {
    kAccept,
    kRefuse,
    kNotAnOrganisation,
    // An accepting answer whose last line has no line feed.
    kNoTrailingLineFeed,
    // An error page of the web server instead of the service's answer.
    kHtmlPage,
    // A "[General]" answer without "LoggedIn".
    kNoLoginState,
    // 500 with an accepting body.
    kServerError,
};

OnlineServiceStandIn::Script LoginScript(Login login);

// A 200 answer of the sections, each with its "key=value" lines, in order.
using Section = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;
OnlineServiceStandIn::Script IniAnswer(const std::vector<Section>& sections);

// "http://127.0.0.1:<port>" of a port on which nothing listens.
std::string ClosedPortAddress();

}  // namespace OnlineLoginScripts
