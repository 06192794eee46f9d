#pragma once

#include <string>

// The window that shows pages in a CHtmlView and acts on their links. User interface thread.
class IHtmlViewOwner {
public:
    virtual ~IHtmlViewOwner() = default;
    // A command link of the page was clicked: its query without "?" ("action=5&id=2").
    virtual void OnHtmlAction(const std::string& query) = 0;
    // Whether a link out of the page may be opened by the desktop; false keeps the page.
    virtual bool CanOpenExternalLink(const std::string& url) = 0;
};
