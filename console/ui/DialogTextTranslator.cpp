/*
 * Turns template texts into translated ones through a lookup the caller supplies, choosing the
 * treatment by the text's prefix; it keeps no state.
 */
#include "console/ui/DialogTextTranslator.h"

#include "core/foundation/TextEncoding.h"

std::string DialogTextTranslator::TranslateCaption(const std::string& caption,
                                                   const Lookup& lookup) {
    return lookup(caption);
}

std::string DialogTextTranslator::TranslateControlText(const std::string& text,
                                                       const Lookup& lookup) {
    if (text.rfind("lg", 0) == 0) {
        std::string key = text;
        const size_t colon = key.find(':');
        if (colon != std::string::npos) {
            // Only the first colon is taken out, and it returns at the very end wherever it stood.
            key.erase(colon, 1);
        }
        std::string translation = lookup(key);
        if (colon != std::string::npos) {
            translation += ':';
        }
        return translation;
    }
    if (text.rfind("<a>", 0) == 0) {
        std::string key = text.substr(3);
        const size_t end = key.find("</a>");
        if (end != std::string::npos) {
            key.erase(end, 4);
        }
        const std::string link = "<a>" + lookup(key) + "</a>";
        // The limit covers the tags too: their 7 units leave 1016 for the translation.
        if (Utf8StringToWide(link).size() > kMaxLinkUnits) {
            return text;
        }
        return link;
    }
    return text;
}
