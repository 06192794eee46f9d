#pragma once

#include <QTextBrowser>

#include <cstddef>
#include <string>

class CHtmlRowChanges;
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
    // Shows the page from its text as the page of the file (a form of the file's page made for
    // this view): links to the file are commands, as when the file is shown. When the view shows
    // a page of the same file already, and the new page differs from it only within a few table
    // rows (see CHtmlRowChanges), only those rows' cells are replaced: the view keeps its scroll
    // position and is spared reading the whole page again; it then shows what reading the whole
    // page would show.
    void SetPageHtml(const std::string& html, const std::string& pageFile);
    // The file the page was loaded from; empty for a page given as text.
    const std::string& GetPageFile() const { return m_pageFile; }

    // The file's path as GetPageFile gives it: absolute and normal.
    static std::string PageFileOf(const std::string& path);

    // What a click on a link does; the view calls it for every link clicked.
    void OnLinkClicked(const std::string& href);

    // At most this many rows are replaced; a page with more changed rows is read whole.
    static constexpr size_t kMaxReplacedRows = 16;

private:
    // Replaces the changed rows' cells with those of the scratch page; false, with the document
    // unchanged, when the shown tables do not match the changes.
    bool ReplaceRows(const CHtmlRowChanges& changes);

    IHtmlViewOwner& m_owner;
    std::string m_pageFile;
    // The text of the page shown, for a page of a file; empty otherwise.
    std::string m_pageHtml;
};

// Runs a script in the page of the browser. The console's browser runs no scripts: it writes one
// log line and returns false.
bool RunBrowserScript(CHtmlView* browser, const std::string& script);
