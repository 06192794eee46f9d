#pragma once

#include <string>

// The page's address on the service: the page itself when it holds "http://" or "https://",
// else the base, one "/" and the page, whatever slashes the two ends hold.
std::string JoinServiceAddress(const std::string& base, const std::string& page);

// The scheme of an address in lower case ("https"); empty when it names none.
std::string ServiceAddressScheme(const std::string& address);

// Whether the address lies on the service the base names: http or https, the base's scheme,
// host and port, under its path, with no user part, no ".." step and no blank or control
// character. What the service answers is opened only when it passes.
bool IsServiceAddress(const std::string& address, const std::string& base);
