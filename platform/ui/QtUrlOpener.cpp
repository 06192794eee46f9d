/*
 * Strict parsing makes malformed text fail here instead of being repaired and opened.
 */
#include "platform/ui/QtUrlOpener.h"

#include <QDesktopServices>
#include <QString>
#include <QUrl>

bool QtUrlOpener::Open(const std::string& url) {
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    return address.isValid() && QDesktopServices::openUrl(address);
}
