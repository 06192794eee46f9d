/*
 * Writes a list as CSV, tab-separated text, HTML or XML, into a string or a file. Each format has
 * one writer that only appends to a buffer and calls lineDone at line ends. The Build methods pass
 * an empty callback and return the whole buffer; the Export methods pass one that lets ChunkedFile
 * move full chunks to disk, and succeed only if its Commit does. Export puts the save dialog in
 * front, remembers the chosen format in the profile and calls the matching file method. The
 * writers read the list live, and HTML reads the colours twice, so the list must stay unchanged
 * throughout.
 */
#include "console/ui/ListExport.h"

#include "console/ui/IListSource.h"
#include "console/ui/ZProfile.h"
#include "core/foundation/AtomicFileWriter.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/Languages.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/TextFunctions.h"
#include "core/foundation/TimeTexts.h"
#include "core/foundation/UsesTwelveHourClock.h"
#include "core/foundation/XmlCodePoints.h"
#include "core/foundation/XmlMarkup.h"
#include "core/foundation/XmlTypes.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string_view>
#include <utility>

namespace {

constexpr const char* kCrLf = "\r\n";
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kProfileSection = "ListCtrl";

// The style sheet every page starts with; each rule ends with a blank and a line break, all but
// the last also with three tabs.
constexpr const char* kFixedStyleRules[] = {
    "table,li,h1,h2,h3, div { font-family: verdana; font-size: 11px;}",
    "table {border-style: solid; border-width: 0px; border-color: #000000; padding: 1px; "
    "spacing: 1px; cellspacing: 0 px; }",
    "table.footer {margin-left: 10px; margin-top: 10px; font-size: 10px; }",
    "body {background-color: #ffffff; margin-left: 0 px; margin-right:0 px; margin-top: 12 px; "
    "margin-bottom=0; marginheight=0; marginwidth=0; srollbar-base-color: #EEEEEE; "
    "scrollbar-face-color: #DDDDDD; scrollbar-track-color: #EEEEEE; scrollbar-arrow-color: "
    "#586B9C; scrollbar-highlight-color: #EEEEEE; scrollbar-3dlight-color: #FFFFFF; "
    "scrollbar-shadow-color: #FFFFFF; scrollbar-darkshadow-color: #CCCCCC;}",
    "div.headerbig {padding-left: 10px; font-size: 14px; font-weight: bold; border-top: 2px "
    "solid #a80e0a; border-bottom: 2px solid #a80e0a;}",
    "div.headersmall {padding-left: 15px; font-size: 12px; font-weight: bold;}",
    "div.info {padding-left: 15px; padding-top: 5px; padding-bottom: 5px; font-size: 11px; }",
    "div.footer {width: 100%; margin-top: 30px; text-align: center; font-size: 14px; "
    "font-weight: bold; border-top: 2px solid yellow; background-color: black; color: white;}",
    "div.save {width: 100%;  text-align: right; font-size: 8px; font-weight: bold; "
    "background-color: white; color: black;}",
    "table.header {font-weight: bold; text-align: left; background-color: white; color: "
    "#a80e0a; width: 100%;}",
    "th.column {font-weight: bold; font-size: 13 px; border-bottom: 1px solid black; }",
    "td.column {font-weight: bold; height: 20px; font-size: 14 px; border-bottom: 1px solid "
    "#a80e0a; padding-top: 10px;}",
};

// Copies the text in runs that end with a quote and adds the second quote after each run: a"b
// becomes "a""b". Separators and line breaks need no treatment, because they stand inside the
// outer quotes.
void AppendQuoted(std::string& out, const std::string& text) {
    out += '"';
    size_t from = 0;
    for (size_t quote = text.find('"'); quote != std::string::npos;
         quote = text.find('"', from)) {
        // Doubled, so that every CSV reader gets the text back.
        out.append(text, from, quote + 1 - from);
        out += '"';
        from = quote + 1;
    }
    out.append(text, from, std::string::npos);
    out += '"';
}

// Everything that is not left counts as right in the page, so a centred column is written
// right-aligned.
bool IsLeftAligned(const IListSource& list, int column) {
    return list.GetHeaderFormat(column) == IListSource::kAlignLeft;
}

std::string Rgb(COLORREF color) {
    return "rgb(" + std::to_string(GetRValue(color)) + ", " + std::to_string(GetGValue(color)) +
           ", " + std::to_string(GetBValue(color)) + ")";
}

// The cells' colour pairs, each with its class name ("s1", "s2" ...) in the order first seen.
using ColorKey = std::pair<COLORREF, COLORREF>;  // background, text
// Gives each distinct background and text pair one class, so that the style sheet grows with the
// number of colour pairs and not with the number of cells. It has to visit every cell WriteHtml
// will write, since that looks the classes up without a fallback.
std::map<ColorKey, std::string> CollectColorClasses(const IListSource& list,
                                                    const std::vector<int>& columns) {
    // Rows outer, the list's columns inner in the list's own order (not the display order).
    std::vector<int> listColumns = columns;
    // Sorted so that the class numbers do not depend on how the user has arranged the columns.
    std::sort(listColumns.begin(), listColumns.end());
    std::map<ColorKey, std::string> classes;
    const int rows = list.GetItemCount();
    for (int row = 0; row < rows; ++row) {
        for (const int column : listColumns) {
            const IListSource::CellColors colors = list.GetCellColors(row, column);
            const ColorKey key{colors.background, colors.text};
            if (classes.find(key) == classes.end()) {
                // The size is read before the new entry goes in, so the first pair becomes "s1"
                // and the second "s2".
                classes.emplace(key, "s" + std::to_string(classes.size() + 1));
            }
        }
    }
    return classes;
}

// Adds two rules per class to the fixed ones, for example "td.s1l" for left-aligned and "td.s1r"
// for right-aligned cells; WriteHtml builds its class names by the same scheme. Alignment is part
// of the rule name because one colour pair can occur in columns of both kinds.
std::string BuildStyleText(const std::map<ColorKey, std::string>& classes) {
    std::string style;
    const size_t count = std::size(kFixedStyleRules);
    for (size_t i = 0; i < count; ++i) {
        style += kFixedStyleRules[i];
        style += " \r\n";
        if (i + 1 < count) {
            style += "\t\t\t";
        }
    }
    // The map walks the keys in ascending (background, text) order.
    for (const auto& [key, name] : classes) {
        // The key holds the background first and the text second, the reverse of the order in the
        // rule. This piece also carries the closing brace of the rules opened below.
        const std::string colors = "color: " + Rgb(key.second) +
                                   "; background-color: " + Rgb(key.first) +
                                   "; padding-left: 2; padding-right: 2; padding-top: 1;} \r\n";
        style += "td." + name + "l {text-align: left; " + colors;
        style += "td." + name + "r {text-align: right; " + colors;
    }
    return style;
}

// XML 1.0 name characters, by code point.
bool IsNameStartChar(int32_t c) {
    // The colon is left out on purpose, although XML itself allows it, so that MakeAttributeName
    // replaces it. A negative code point falls into none of the ranges.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
           (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) ||
           (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0xEFFFF);
}

// Adds the characters that may stand in a name but not begin it, such as digits, "-" and ".".
// MakeAttributeName therefore tests the first character a second time.
bool IsNameChar(int32_t c) {
    return IsNameStartChar(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A cell text as an attribute value that every XML reader gives back unchanged: the markup
// characters as entities, tabs and line ends as character references (readers turn literal
// ones into blanks), and characters XML cannot carry at all as U+FFFD.
void AppendAttributeValue(std::string& out, const std::string& text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = bytes + text.size();
    while (bytes < end) {
        const auto* start = bytes;
        // The decoder moves bytes past the character it read; the loop relies on that to end, and
        // the bytes from start up to there are the character as it stood in the text.
        const int32_t c = DecodeUtf8CodePoint(bytes, end);
        switch (c) {
            case '<': out += "&lt;"; break;
            case '&': out += "&amp;"; break;
            case '>': out += "&gt;"; break;
            case '\'': out += "&apos;"; break;
            case '"': out += "&quot;"; break;
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default:
                // Tab, line feed and carriage return were handled by the cases above, so what is
                // left below 0x20 are control characters XML 1.0 forbids. A negative result of the
                // decoder lands here as well and is replaced.
                if (c < 0x20 || c == 0xFFFE || c == 0xFFFF || (c >= 0xD800 && c <= 0xDFFF)) {
                    out += "\xEF\xBF\xBD";
                } else {
                    out.append(reinterpret_cast<const char*>(start),
                               static_cast<size_t>(bytes - start));
                }
        }
    }
}

// Writes the text a writer appends to the buffer into the file piece by piece, so that a long
// list needs neither a second copy of the file in memory nor a string grown to its size.
class ChunkedFile {
public:
    static constexpr size_t kChunk = 64 * 1024;

    // Twice the chunk is reserved because the buffer is passed on only between lines: with 65,535
    // bytes waiting, one more line of up to 64 KiB still fits without growing it.
    explicit ChunkedFile(const std::string& path) : m_open(m_file.Open(path)) {
        m_buffer.reserve(kChunk * 2);
    }
    std::string& Buffer() { return m_buffer; }
    // After each line: passes the buffer on once it holds a chunk.
    void Flush() {
        if (m_buffer.size() >= kChunk) {
            Drain();
        }
    }
    // Writes what is left below a full chunk, then commits only if opening and every write
    // succeeded. Without this call the end of the text never leaves the buffer.
    bool Commit() {
        Drain();
        return m_open && m_written && m_file.Commit();
    }

private:
    // A failure sticks: later pieces are no longer written, but the buffer is still emptied, so
    // the writer can run to its end without checking and without piling up text. The caller learns
    // of the failure from Commit.
    void Drain() {
        m_written = m_written && m_open && m_file.Write(m_buffer.data(), m_buffer.size());
        m_buffer.clear();
    }

    // Must stay declared before m_open, whose initializer calls Open on it; members are
    // constructed in the order of their declaration.
    CAtomicFileWriter m_file;
    bool m_open;
    bool m_written = true;
    std::string m_buffer;
};

// The void elements the page writes: the only ones that may close themselves.
bool IsVoidElement(std::string_view name) {
    // An element name added to the page that HTML defines as void has to be added here too, or
    // Element would give it an end tag.
    return name == "br" || name == "meta";
}

// The page's texts escaped as markup: "<", ">" and "&" always, quotes too in attribute values.
// The text goes through UTF-16 and back, so that a byte that is no UTF-8 is written as the
// replacement character, as everywhere else the product writes markup.
class HtmlPage {
public:
    HtmlPage(std::string& out, const std::function<void()>& lineDone)
        : m_out(out), m_lineDone(lineDone) {}

    // "<name attributes>"; the attribute list is of name and value pairs.
    void Open(const char* name,
              std::initializer_list<std::pair<const char*, std::string_view>> attributes = {}) {
        // The line is left open after the tag, so that the caller decides whether EndLine follows;
        // openRow in WriteHtml uses this for rows without cells.
        StartTag(name, attributes);
        m_out += '>';
    }
    // An element holding only a text; an empty one of a void element closes itself, of any
    // other gets its end tag, since an HTML parser reads "<td/>" as an open tag.
    void Element(const char* name, std::string_view text,
                 std::initializer_list<std::pair<const char*, std::string_view>> attributes = {}) {
        StartTag(name, attributes);
        if (text.empty() && IsVoidElement(name)) {
            m_out += "/>";
        } else {
            m_out += '>';
            Append(text, 0);
            Close(name);
            // Close has already ended the line; going on would add an empty one.
            return;
        }
        EndLine();
    }
    // Ends the line of an open tag or of an element.
    void EndLine() {
        m_out += kCrLf;
        // The callback may empty the buffer, so code that writes the page can only append:
        // positions or sizes taken from m_out before this call no longer hold after it.
        m_lineDone();
    }
    void Close(const char* name) {
        m_out += "</";
        m_out += name;
        m_out += '>';
        EndLine();
    }

private:
    void StartTag(const char* name,
                  std::initializer_list<std::pair<const char*, std::string_view>> attributes) {
        m_out += '<';
        m_out += name;
        for (const auto& [attribute, value] : attributes) {
            m_out += ' ';
            m_out += attribute;
            m_out += "=\"";
            // Attribute values need the quotes escaped too, or a quote in a text would end the
            // value early; element texts pass 0 instead.
            Append(value, XmlEditAttribute);
            m_out += '"';
        }
    }
    void Append(std::string_view text, uint32_t options) {
        // Both work strings are members that are cleared and filled again for each text, so that a
        // long list does not allocate new ones for every cell.
        m_wide.clear();
        AppendUtf8AsUtf16(text, m_wide);
        m_escaped.clear();
        AppendEscapedMarkup(m_escaped, m_wide, options);
        m_out += WStringToUtf8(m_escaped);
    }

    std::string& m_out;
    // Held by reference, like the buffer, so both must outlive the page object. WriteHtml meets
    // this by passing its own parameters; a lambda handed straight to the constructor would leave
    // a dangling reference to a temporary.
    const std::function<void()>& m_lineDone;
    std::u16string m_wide;
    std::u16string m_escaped;
};

}  // namespace

// Turns a column header into a valid XML attribute name: "1st Price/Unit" becomes
// "First_Price_Unit". The ordinals are spelled out first because a name cannot begin with a digit.
// Different headers can end in the same name, which WriteXml resolves.
std::string ListExport::MakeAttributeName(const std::string& header) {
    std::string name = header;
    ReplaceAll(name, " ", "_");
    ReplaceAll(name, "1st", "First");
    ReplaceAll(name, "2nd", "Second");
    ReplaceAll(name, "3rd", "Third");
    ReplaceAll(name, "/", "_");
    // Anything else that cannot stand in a name (a colon too, which would read as a namespace
    // prefix) becomes "_", and a name must start with a letter or "_".
    std::string valid;
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    const auto* end = bytes + name.size();
    while (bytes < end) {
        const auto* start = bytes;
        const int32_t c = DecodeUtf8CodePoint(bytes, end);
        if (c >= 0 && IsNameChar(c)) {
            valid.append(reinterpret_cast<const char*>(start), static_cast<size_t>(bytes - start));
        } else {
            valid += '_';
        }
    }
    const auto* first = reinterpret_cast<const unsigned char*>(valid.data());
    // An empty header gives "_", and the emptiness test comes first so that nothing is decoded
    // from an empty text. "2 %" has become "2__" by now and gets a "_" in front: "_2__".
    if (valid.empty() || !IsNameStartChar(DecodeUtf8CodePoint(first, first + valid.size()))) {
        valid.insert(0, "_");
    }
    return valid;
}

// Writes the header line and the rows for both text formats; quoted selects the CSV form with the
// byte order mark. The columns come out in display order, as the user has arranged them, and the
// order is read once so that header and rows agree.
void ListExport::WriteDelimited(bool quoted, char separator, std::string& out,
                                const std::function<void()>& lineDone) const {
    const std::vector<int> columns = m_list.GetColumnOrderArray();
    if (quoted) {
        // The mark tells programs that open the file that it is UTF-8; it has to be the very first
        // thing in the output.
        out += kByteOrderMark;
    }
    auto appendLine = [&](auto textOf) {
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) {
                out += separator;
            }
            if (quoted) {
                AppendQuoted(out, textOf(columns[i]));
            } else {
                out += textOf(columns[i]);
            }
        }
        out += kCrLf;
        lineDone();
    };
    appendLine([&](int column) { return m_list.GetHeaderText(column); });
    std::string previousCaption;
    const int rows = m_list.GetItemCount();
    for (int row = 0; row < rows; ++row) {
        std::string caption = m_list.GetRowCaption(row);
        // The caption gets a line of its own only where it differs from the row before: captions
        // A, A, B give two such lines. Starting from an empty text, a list without groups gets
        // none. A caption that returns after another one is written again.
        if (caption != previousCaption) {
            out += caption;
            out += kCrLf;
            previousCaption = std::move(caption);
        }
        appendLine([&](int column) { return m_list.GetItemText(row, column); });
    }
}

std::string ListExport::BuildCsv() const {
    std::string out;
    WriteDelimited(true, ',', out, [] {});
    return out;
}

std::string ListExport::BuildTxt() const {
    std::string out;
    WriteDelimited(false, '\t', out, [] {});
    return out;
}

// Writes the page in the order of its markup. Every Open needs its matching Close further down,
// since HtmlPage does not track which elements are open.
void ListExport::WriteHtml(const std::string& footer, const std::string& pageTitle,
                           const std::string& heading, const std::string& subHeading,
                           std::string& out, const std::function<void()>& lineDone) const {
    const std::vector<int> columns = m_list.GetColumnOrderArray();
    // Collected before anything is written, because the style sheet stands in the head, ahead of
    // the cells that use its classes. This costs one extra pass over all cells.
    const std::map<ColorKey, std::string> classes = CollectColorClasses(m_list, columns);
    HtmlPage page(out, lineDone);
    out += "<!DOCTYPE html>";
    page.EndLine();
    page.Open("html");
    page.EndLine();
    page.Open("head");
    page.EndLine();
    page.Element("title", pageTitle);
    page.Element("meta", "",
                 {{"http-equiv", "content-type"}, {"content", "text/html; charset=utf-8"}});
    // The rules are escaped like any other text, but HTML parsers do not resolve entities inside a
    // style element, so no rule may contain "<", ">" or "&".
    page.Element("style", BuildStyleText(classes), {{"type", "text/css"}});
    page.Close("head");

    page.Open("body");
    page.EndLine();
    page.Open("div", {{"style", ""}});
    page.EndLine();
    page.Element("div", heading, {{"class", "headerbig"}});
    page.Element("div", "", {{"class", "headerbottom"}});
    page.Element("div", subHeading, {{"class", "headersmall"}});
    page.Element("br", "");
    page.Element("br", "");

    page.Open("table", {{"class", "points"}, {"cellspacing", "0 px"}});
    page.EndLine();
    // A row without cells is written on one line, as an empty element.
    auto openRow = [&](std::initializer_list<std::pair<const char*, std::string_view>> attributes) {
        page.Open("tr", attributes);
        if (!columns.empty()) {
            page.EndLine();
        }
    };
    openRow({{"class", "header"}});
    // Integer arithmetic does the scaling: 33 pixels give 396 / 10 = 39. The attribute values are
    // views, some of them of temporary strings, which is fine only because Element uses them
    // before it returns.
    for (const int column : columns) {
        // Width × 1.2, truncated.
        page.Element("th", m_list.GetHeaderText(column),
                      {{"class", "column"},
                       {"text-align", IsLeftAligned(m_list, column) ? "left" : "right"},
                       {"_column_width", std::to_string(m_list.GetColumnWidth(column) * 12 / 10)}});
    }
    page.Close("tr");
    // Makes a group's caption cell span the whole table, with 4 columns "4". It is a named string
    // so that the views passed in the loop stay valid.
    const std::string colspan = std::to_string(columns.size());
    std::string previousCaption;
    const int rows = m_list.GetItemCount();
    for (int row = 0; row < rows; ++row) {
        std::string caption = m_list.GetRowCaption(row);
        if (caption != previousCaption) {
            page.Open("tr");
            page.EndLine();
            page.Element("td", caption, {{"class", "column"}, {"colspan", colspan}});
            page.Close("tr");
            previousCaption = std::move(caption);
        }
        openRow({});
        for (const int column : columns) {
            const IListSource::CellColors colors = m_list.GetCellColors(row, column);
            // Looks up the class and adds the alignment letter, giving "s1l" or "s1r". The lookup
            // throws for a pair that was not collected, so GetCellColors must answer here as it
            // did in the first pass.
            const std::string className = classes.at({colors.background, colors.text}) +
                                          (IsLeftAligned(m_list, column) ? "l" : "r");
            page.Element("td", m_list.GetItemText(row, column), {{"class", className}});
        }
        page.Close("tr");
    }
    page.Close("table");
    page.Element("div", footer, {{"class", "footer"}});
    page.Close("div");

    char stamp[128];
    // The patterns follow strftime: five past three in the afternoon reads 03:05 PM in the first
    // and 15:05 in the second, after the date in the locale's form.
    FormatTimeStamp(stamp, sizeof stamp, UsesTwelveHourClock() ? "%x %I:%M %p" : "%x %H:%M",
                    GetCurrentTimeSeconds(), true);
    page.Element("div", CLanguages::CurrentText("lgLabel_Generated_on") + " " + stamp,
                 {{"class", "save"}});
    page.Close("body");
    page.Close("html");
}

std::string ListExport::BuildHtml(const std::string& footer, const std::string& pageTitle,
                                  const std::string& heading,
                                  const std::string& subHeading) const {
    std::string out;
    WriteHtml(footer, pageTitle, heading, subHeading, out, [] {});
    return out;
}

// Writes one element per row with the cells as its attributes; a list without columns gives bare
// "<row/>" elements. Group captions and colours are not part of this format.
void ListExport::WriteXml(std::string& out, const std::function<void()>& lineDone) const {
    const std::vector<int> columns = m_list.GetColumnOrderArray();
    // Names made unique within a row: the second of two equal ones gets "_2", and so on.
    std::vector<std::string> names;
    std::set<std::string> taken;
    for (const int column : columns) {
        const std::string base = MakeAttributeName(m_list.GetHeaderText(column));
        std::string name = base;
        // An element with two attributes of the same name is not well-formed. Every candidate is
        // checked against all names given so far, so the headers "Size", "Size", "Size_2" become
        // "Size", "Size_2" and "Size_2_2".
        for (int n = 2; taken.count(name) != 0; ++n) {
            name = base + "_" + std::to_string(n);
        }
        taken.insert(name);
        names.push_back(std::move(name));
    }
    out += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<table>\r\n";
    const int rows = m_list.GetItemCount();
    for (int row = 0; row < rows; ++row) {
        out += "<row";
        for (size_t i = 0; i < columns.size(); ++i) {
            out += ' ';
            // The names were built in step with the columns, so the same index serves both.
            out += names[i];
            out += "=\"";
            AppendAttributeValue(out, m_list.GetItemText(row, columns[i]));
            out += '"';
        }
        out += "/>\r\n";
        lineDone();
    }
    // No callback follows the last tag; in a file export Commit writes it out.
    out += "</table>";
}

std::string ListExport::BuildXml() const {
    std::string out;
    WriteXml(out, [] {});
    return out;
}

bool ListExport::ExportCsv(const std::string& path) const {
    // If the file cannot be opened, the list is still walked and its text dropped chunk by chunk;
    // the false comes from Commit at the end.
    ChunkedFile file(path);
    WriteDelimited(true, ',', file.Buffer(), [&file] { file.Flush(); });
    return file.Commit();
}

bool ListExport::ExportTxt(const std::string& path) const {
    ChunkedFile file(path);
    WriteDelimited(false, '\t', file.Buffer(), [&file] { file.Flush(); });
    return file.Commit();
}

// The path is the second parameter here, between footer and page title, while WriteHtml takes the
// same texts without it. All are strings, so the compiler does not notice a swapped pair.
bool ListExport::ExportHtml(const std::string& footer, const std::string& path,
                            const std::string& pageTitle, const std::string& heading,
                            const std::string& subHeading) const {
    ChunkedFile file(path);
    WriteHtml(footer, pageTitle, heading, subHeading, file.Buffer(), [&file] { file.Flush(); });
    return file.Commit();
}

// The dialog in Export does not offer XML; this format is written only when a caller asks for it
// by path.
bool ListExport::ExportXml(const std::string& path) const {
    ChunkedFile file(path);
    WriteXml(file.Buffer(), [&file] { file.Flush(); });
    return file.Commit();
}

// Returns false both when the user cancels and when writing fails; only the failure shows a
// message, so callers need not report it again.
bool ListExport::Export(QWidget* owner, const std::string& defaultName, const std::string& title,
                        const std::string& footer, const std::string& pageTitle,
                        const std::string& heading, const std::string& subHeading) const {
    std::string path = defaultName;
    MakeValidFileName(path);
    // The order of the three filters is fixed by the index tests below: 0 is CSV, 1 is TXT and
    // anything else is HTML. A new filter needs a change in both places and in the stored numbers.
    const std::string filter = CLanguages::CurrentText("lgLabel_CSV_Files") + " (*.csv);;" +
                               CLanguages::CurrentText("lgLabel_TXT_Files") + " (*.txt);;" +
                               CLanguages::CurrentText("lgLabel_HTML_Files") + " (*.html)";
    // The profile keeps the dialog's one-based filter number (0 also means the first), the
    // dialog service counts from 0.
    ZProfile* profile = ZProfile::Current();
    // The dialog title doubles as the profile key, so each title remembers its own format. Without
    // a profile, or with nothing stored, the first filter is used.
    const int stored = profile != nullptr ? profile->GetProfileInt(kProfileSection, title, 1) : 1;
    // A stored 0 or 1 gives index 0, 2 gives 1 and 3 gives 2.
    int filterIndex = std::max(stored, 1) - 1;
    if (!ZServices::FileDialog().Save(owner, title, filter, filterIndex, path)) {
        return false;
    }
    enum class Format { Csv, Txt, Html };
    const Format format = filterIndex == 0   ? Format::Csv
                          : filterIndex == 1 ? Format::Txt
                                             : Format::Html;
    // The extension test is a case-sensitive "contains", as operators know it: "x.CSV" gets
    // ".csv" added, "x.csv.bak" stays as typed.
    const char* extension = format == Format::Csv ? ".csv" : format == Format::Txt ? ".txt" : ".html";
    // Runs after the dialog has closed, so the file written can have a longer name than the one
    // the user confirmed.
    if (path.find(extension) == std::string::npos) {
        path += extension;
    }
    if (profile != nullptr) {
        // Stored before the file is written, so the choice is remembered even if the export fails.
        // CSV is kept as 0, which the reading above raises to the first filter.
        profile->WriteProfileInt(kProfileSection, title,
                                 format == Format::Csv ? 0 : format == Format::Txt ? 2 : 3);
    }
    const bool written = format == Format::Csv   ? ExportCsv(path)
                         : format == Format::Txt ? ExportTxt(path)
                                                 : ExportHtml(footer, path, pageTitle, heading,
                                                              subHeading);
    if (!written) {
        ZServices::MessageBox().Show(owner,
                                     CLanguages::CurrentText("lgMsgGeneral_Unable_to_create_export"),
                                     CLanguages::CurrentText("lgTitle_Export_Error"),
                                     MB_OK | MB_ICONINFORMATION);
    }
    return written;
}
