#pragma once

#include "console/decoders/IHostResolver.h"

// The system's resolver (getaddrinfo): host files, DNS and whatever else the computer is set up
// to ask. It blocks while the system looks the name up.
class SystemHostResolver : public IHostResolver {
public:
    bool Resolve(const std::string& host, uint32_t& address) override;
};
