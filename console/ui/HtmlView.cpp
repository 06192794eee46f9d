#include "console/ui/HtmlView.h"

#include "console/ui/HtmlLinkRule.h"
#include "console/ui/IHtmlViewOwner.h"
#include "platform/ui/IUrlOpener.h"
#include "platform/ui/ZLog.h"
#include "platform/ui/ZServices.h"

#include <QUrl>

#include <filesystem>
#include <fstream>
#include <sstream>

CHtmlView::CHtmlView(QWidget* parent, IHtmlViewOwner& owner)
    : QTextBrowser(parent), m_owner(owner) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& link) { OnLinkClicked(link.toString().toStdString()); });
}

bool CHtmlView::Navigate(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        ZLog::Write("html view: cannot read " + path);
        return false;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    SetPageHtml(bytes.str());
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    m_pageFile = error ? path : absolute.lexically_normal().string();
    return true;
}

void CHtmlView::SetPageHtml(const std::string& html) {
    m_pageFile.clear();
    setHtml(QString::fromStdString(html));
}

void CHtmlView::OnLinkClicked(const std::string& href) {
    const HtmlLinkRule::Link link = HtmlLinkRule::Classify(href, m_pageFile);
    if (link.kind == HtmlLinkRule::Kind::kAction) {
        m_owner.OnHtmlAction(link.text);
    } else if (m_owner.CanOpenExternalLink(link.text)) {
        ZServices::UrlOpener().Open(link.text);
    }
}

bool RunBrowserScript(CHtmlView* /*browser*/, const std::string& script) {
    ZLog::Write("html view: script not run (the console's browser runs no scripts): " +
                script.substr(0, 80));
    return false;
}
