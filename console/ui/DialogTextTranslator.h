#pragma once

#include <functional>
#include <string>

// How a dialog's template texts become the operator's language. A caption is always looked up.
// A control text that starts with "lg" is a language key: a ":" in it is left out of the lookup
// and put back after the translation ("lgLabel_Name:" → "Name:"). A link text "<a>key</a>" is
// shown as "<a>" + translation + "</a>". Other texts stay as they are; a key without translation
// comes back from the lookup as itself.
class DialogTextTranslator {
public:
    using Lookup = std::function<std::string(const std::string& key)>;

    // Longest link text a control takes, in UTF-16 units; a longer translation keeps the
    // template's text rather than losing its closing tag.
    static constexpr size_t kMaxLinkUnits = 1023;

    static std::string TranslateCaption(const std::string& caption, const Lookup& lookup);
    static std::string TranslateControlText(const std::string& text, const Lookup& lookup);
};
