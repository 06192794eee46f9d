#pragma once

#include <string>

// Opens an address in the desktop's browser or handler. False when nothing could open it. User
// interface thread.
class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    virtual bool Open(const std::string& url) = 0;
};
