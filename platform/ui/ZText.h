#pragma once

#include <QString>

#include <string>

// UTF-8 texts to and from Qt. Invalid UTF-8 becomes replacement characters, so that one bad
// byte shows as such instead of hiding the whole text.
class ZText {
public:
    static QString ToQ(const std::string& text) {
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
    static std::string FromQ(const QString& text) {
        const QByteArray bytes = text.toUtf8();
        return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
};
