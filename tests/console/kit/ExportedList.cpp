/*
 * Takes exported files apart into rows of cells. The CSV and TXT readers walk the bytes by index,
 * while the HTML reader moves the position inside the document it is given. The CSV and HTML
 * results start with read set and clear it at the first departure from the format, keeping what
 * was gathered until then.
 */
#include "tests/console/kit/ExportedList.h"

#include "core/foundation/TextEncoding.h"
#include "core/foundation/XmlDocument.h"

ExportedList::Csv ExportedList::ReadCsv(const std::string& bytes) {
    Csv content;
    size_t i = 3;  // the byte-order mark
    while (i < bytes.size()) {
        if (bytes[i] != '"') {
            // Without a line end the rest of the bytes still becomes a caption, but the content is
            // marked as not read.
            const size_t end = bytes.find("\r\n", i);
            content.captions.push_back(bytes.substr(i, end - i));
            if (end == std::string::npos) {
                content.read = false;
                return content;
            }
            i = end + 2;
            continue;
        }
        Cells record;
        // One round per field: "a","b""c" followed by CRLF gives the cells a and b"c. Line breaks
        // and commas inside the quotes stay part of the field.
        for (;;) {
            std::string field;
            ++i;  // opening quote
            for (;;) {
                if (i >= bytes.size()) {
                    content.read = false;
                    return content;
                }
                if (bytes[i] == '"') {
                    // Two quotes in a row stand for one in the text; a single one closes the
                    // field.
                    if (i + 1 < bytes.size() && bytes[i + 1] == '"') {
                        field += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += bytes[i++];
            }
            record.push_back(field);
            // At the end of the bytes the comparison is simply unequal, so a record without its
            // CRLF falls to the check below and is not added.
            if (bytes.compare(i, 2, "\r\n") == 0) {
                i += 2;
                break;
            }
            if (i >= bytes.size() || bytes[i] != ',') {
                content.read = false;
                return content;
            }
            ++i;
        }
        content.records.push_back(record);
    }
    return content;
}

std::vector<ExportedList::Cells> ExportedList::ReadTxt(const std::string& bytes) {
    std::vector<Cells> lines;
    size_t start = 0;
    // A closing CRLF adds no empty row: a, tab, b, CRLF gives one row of two cells. A blank line
    // in between gives a row with one empty cell.
    while (start < bytes.size()) {
        const size_t end = bytes.find("\r\n", start);
        const std::string line = bytes.substr(start, end - start);
        Cells cells;
        size_t from = 0;
        for (;;) {
            const size_t tab = line.find('\t', from);
            cells.push_back(line.substr(from, tab - from));
            if (tab == std::string::npos) {
                break;
            }
            from = tab + 1;
        }
        lines.push_back(cells);
        if (end == std::string::npos) {
            break;
        }
        start = end + 2;
    }
    return lines;
}

ExportedList::HtmlTable ExportedList::ReadHtmlTable(CXmlDocument& document) {
    HtmlTable table;
    // Each level must be entered before the next is looked for, as the search covers one level at
    // a time.
    for (const char16_t* element : {u"html", u"body", u"div", u"table"}) {
        if (!document.FindElement(element)) {
            table.read = false;
            return table;
        }
        document.EnterElement();
    }
    while (document.FindElement(u"tr")) {
        document.EnterElement();
        Cells texts;
        Cells classes;
        Cells widths;
        // No name is given, so header and data cells are both taken and the three lists stay
        // equally long.
        while (document.FindElement(nullptr)) {
            texts.push_back(WStringToUtf8(document.GetElementText()));
            classes.push_back(document.GetAttributeUtf8("class"));
            widths.push_back(document.GetAttributeUtf8("_column_width"));
        }
        // Back to the level of the rows, or the next tr would be looked for among the cells.
        document.LeaveElement();
        table.texts.push_back(texts);
        table.classes.push_back(classes);
        table.widths.push_back(widths);
    }
    return table;
}
