/*
 * Turns plain text into XML markup: escaped character data, CDATA sections or one complete node.
 * FormatNode picks by node kind whether to escape the text, wrap it in delimiters or copy it, and
 * refuses names and contents that its checks reject. The escaping itself is one loop in
 * AppendEscapedMarkup, which EscapeMarkup wraps for callers that want a new string. No state is
 * kept between calls.
 */
#include "core/foundation/XmlMarkup.h"

#include "core/foundation/XmlScan.h"
#include "core/foundation/XmlTypes.h"

namespace {

bool IsLetter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool IsReferenceStart(char16_t c) {
    return IsLetter(c) || c == u'#' || c == u'_' || c == u':' || c > 127;
}

bool IsReferenceCharacter(char16_t c) {
    return IsLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.' || c == u':' ||
           c == u'_' || c > 127;
}

// The length of the well-formed reference at `at` (an "&"), 0 if there is none.
size_t ReferenceLength(std::u16string_view text, size_t at) {
    size_t i = at + 1;
    if (i >= text.size() || !IsReferenceStart(text[i])) {
        return 0;
    }
    ++i;
    while (i < text.size() && IsReferenceCharacter(text[i])) {
        ++i;
    }
    // The count takes in both the "&" and the ";": for "&lt;" at 0 the loop stops at 3 and the
    // result is 4. Only the shape is tested, not whether the name is known.
    return i < text.size() && text[i] == u';' ? i + 1 - at : 0;
}

}  // namespace

void AppendEscapedMarkup(std::u16string& out, std::u16string_view text, uint32_t options) {
    const bool attribute = (options & XmlEditAttribute) != 0;
    // Runs that need no escaping, most of any text, are appended whole.
    size_t run = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c != u'<' && c != u'>' && c != u'&' && ((c != u'\'' && c != u'"') || !attribute)) {
            continue;
        }
        // Everything before `run` is already in `out`, so each special character first flushes the
        // plain stretch before it.
        out.append(text.substr(run, i - run));
        run = i + 1;
        switch (c) {
            case u'<':
                out += u"&lt;";
                break;
            case u'>':
                out += u"&gt;";
                break;
            case u'&': {
                const size_t keep =
                    (options & XmlEditKeepReferences) != 0 ? ReferenceLength(text, i) : 0;
                if (keep != 0) {
                    out.append(text.substr(i, keep));
                    // The loop's own increment steps past the ";": with "&lt;" at 0, `i` becomes 3
                    // and `run` 4.
                    i += keep - 1;
                    run = i + 1;
                } else {
                    out += u"&amp;";
                }
                break;
            }
            case u'\'':
                out += u"&apos;";
                break;
            default:
                out += u"&quot;";
                break;
        }
    }
    out.append(text.substr(run));
}

std::u16string EscapeMarkup(std::u16string_view text, uint32_t options) {
    std::u16string out;
    out.reserve(text.size() + text.size() / 8);
    AppendEscapedMarkup(out, text, options);
    return out;
}

std::u16string EncodeCdata(std::u16string_view text) {
    std::u16string out = u"<![CDATA[";
    size_t from = 0;
    for (size_t at = text.find(u"]]>"); at != std::u16string_view::npos;
         at = text.find(u"]]>", from)) {
        out.append(text.substr(from, at - from));
        // The terminator is shared between two sections, "]]" ending the first and ">" starting
        // the next, so neither holds it whole.
        out += u"]]]]><![CDATA[>";
        from = at + 3;
    }
    out.append(text.substr(from));
    out += u"]]>";
    return out;
}

bool FormatNode(uint32_t kind, std::u16string_view text, std::u16string& markup) {
    // Emptied before the text is read, so `text` must not be a view into `markup`. A refusal
    // leaves it empty.
    markup.clear();
    switch (kind) {
        case XmlNodeElement:
            if (!IsValidMarkupName(text)) {
                return false;
            }
            markup = u"<" + std::u16string(text) + u"/>";
            return true;
        case XmlNodeText:
        case XmlNodeWhitespace:
            // Without options every "&" is escaped, so "&lt;" becomes "&amp;lt;" and reads back as
            // the same four characters.
            markup = EscapeMarkup(text, 0);
            return true;
        case XmlNodeCdata:
            // Refused rather than split as in EncodeCdata, because the result has to be a single
            // node.
            if (text.find(u"]]>") != std::u16string_view::npos) {
                return false;
            }
            markup = u"<![CDATA[" + std::u16string(text) + u"]]>";
            return true;
        case XmlNodeInstruction:
            // A terminator inside would end the node early and let the rest read as markup.
            if (text.find(u"?>") != std::u16string_view::npos) {
                return false;
            }
            markup = u"<?" + std::u16string(text) + u"?>";
            return true;
        case XmlNodeComment:
            if (text.find(u"-->") != std::u16string_view::npos) {
                return false;
            }
            markup = u"<!--" + std::u16string(text) + u"-->";
            return true;
        case XmlNodeDoctype:
            // Copied unchecked, so the text must already be the whole declaration, delimiters
            // included.
            markup = text;
            return true;
        case XmlNodeLoneEndTag:
            return false;
        // Other kinds succeed with empty markup.
        default:
            return true;
    }
}

bool IsValidMarkupName(std::u16string_view name) {
    if (name.empty()) {
        return false;
    }
    const char16_t first = name[0];
    // Agrees with the scanner's test for a tag name's start; digits, "-" and "." are accepted only
    // after the first character.
    if (!((first >= u'A' && first <= u'Z') || first >= u'a' || first == u'_' || first == u':')) {
        return false;
    }
    for (char16_t c : name) {
        if (c == 0 || IsXmlSpace(c) || c == u'<' || c == u'>' || c == u'/' || c == u'=' ||
            c == u'"' || c == u'\'' || c == u'&' || c == u'?') {
            return false;
        }
    }
    return true;
}
