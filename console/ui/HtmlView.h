#pragma once

#include <QTextBrowser>

#include <string>

class IHtmlViewOwner;

// The console's embedded browser: shows a page and never follows a link by itself. A command
// link of the page (see HtmlLinkRule) goes to the owner as an action; any other link is opened
// by the desktop's URL opener, and only when the owner allows it. User interface thread.
class CHtmlView : public QTextBrowser {
public:
    CHtmlView(QWidget* parent, IHtmlViewOwner& owner);

    // Shows the page of the file; links to the file itself are then commands too. False, with
    // the view unchanged, when the file cannot be read.
    bool Navigate(const std::string& path);
    // Shows the page from its text, with no file of its own.
    void SetPageHtml(const std::string& html);
    // The file the page was loaded from; empty for a page given as text.
    const std::string& GetPageFile() const { return m_pageFile; }

    // What a click on a link does; the view calls it for every link clicked.
    void OnLinkClicked(const std::string& href);

private:
    IHtmlViewOwner& m_owner;
    std::string m_pageFile;
};

// Runs a script in the page of the browser. The console's browser runs no scripts: it writes one
// log line and returns false.
bool RunBrowserScript(CHtmlView* browser, const std::string& script);
