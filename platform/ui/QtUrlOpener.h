#pragma once

#include "platform/ui/IUrlOpener.h"

// Opens addresses with the desktop's handler (QDesktopServices).
class QtUrlOpener : public IUrlOpener {
public:
    bool Open(const std::string& url) override;
};
