#pragma once

#include <string>
#include <vector>

class CXmlDocument;

// Readers of the files a list export writes, for tests that check what a file holds: an RFC
// 4180 reader for CSV (a line that does not start with a quote is a caption line), the tab split
// of TXT, and the table rows of an exported HTML page read with the project's XML reader. Each
// says whether the file read as its format says.
class ExportedList {
public:
    using Cells = std::vector<std::string>;  // one row in display order

    struct Csv {
        std::vector<Cells> records;
        std::vector<std::string> captions;
        bool read = true;
    };
    // The table of an exported page: per row its cells' texts and classes, and the header's
    // column widths.
    struct HtmlTable {
        std::vector<Cells> texts;
        std::vector<Cells> classes;
        std::vector<Cells> widths;
        bool read = true;
    };

    static Csv ReadCsv(const std::string& bytes);
    static std::vector<Cells> ReadTxt(const std::string& bytes);
    // The document holds the page already.
    static HtmlTable ReadHtmlTable(CXmlDocument& document);
};
