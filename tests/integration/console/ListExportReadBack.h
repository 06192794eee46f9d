#pragma once

#include "console/controls/RMListCtrl.h"
#include "console/ui/ListExport.h"
#include "core/foundation/TextEncoding.h"
#include "core/foundation/XmlDocument.h"
#include "tests/console/kit/ExportedList.h"
#include "tests/console/kit/FakeServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class QWidget;

// The texts an export through the file dialog is given: the file's default name, the dialog's
// title, and the HTML page's footer, title and headings.
struct ListExportTexts {
    std::string defaultName;
    std::string title;
    std::string footer;
    std::string pageTitle;
    std::string heading;
    std::string subHeading;
};

// The list written into `folder` as `name`.csv, .txt, .html (through the export's file dialog,
// answered by `files`) and .xml, each file read back by its own rules: the list's header and
// rows, in its order. User interface thread; a fatal failure ends it (callers check with
// ASSERT_NO_FATAL_FAILURE).
inline void ExpectListExportsReadBack(const CRMListCtrl& list, QWidget* owner,
                                      FakeFileDialog& files, const std::filesystem::path& folder,
                                      const std::string& name, const ListExportTexts& texts) {
    using Cells = ExportedList::Cells;
    Cells headers;
    for (const int column : list.GetColumnOrderArray()) {
        headers.push_back(list.GetHeaderText(column));
    }
    std::vector<Cells> rows;
    for (int row = 0; row < list.GetItemCount(); ++row) {
        Cells cells;
        for (const int column : list.GetColumnOrderArray()) {
            cells.push_back(list.GetItemText(row, column));
        }
        rows.push_back(cells);
    }
    // A file's lines: the header, then the list's rows in order.
    const auto expectTable = [&](const std::vector<Cells>& lines, const std::string& file) {
        ASSERT_EQ(lines.size(), rows.size() + 1) << "header and rows of " << file;
        EXPECT_EQ(lines[0], headers) << "header of " << file;
        for (size_t row = 0; row < rows.size(); ++row) {
            EXPECT_EQ(lines[row + 1], rows[row]) << "row " << row << " of " << file;
        }
    };
    std::filesystem::create_directories(folder);
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    };
    const ListExport writer(list);
    const auto exported = [&](int filterIndex, const char* extension) {
        files.answers.push_back({true, (folder / name).string(), filterIndex});
        EXPECT_TRUE(writer.Export(owner, texts.defaultName, texts.title, texts.footer,
                                  texts.pageTitle, texts.heading, texts.subHeading))
            << "the " << extension << " export of " << name;
        return read(folder / (name + "." + extension));
    };
    const ExportedList::Csv csv = ExportedList::ReadCsv(exported(0, "csv"));
    ASSERT_TRUE(csv.read) << name << ".csv does not read as CSV";
    expectTable(csv.records, name + ".csv");
    expectTable(ExportedList::ReadTxt(exported(1, "txt")), name + ".txt");
    CXmlDocument page;
    ASSERT_TRUE(page.SetDocumentUtf8(exported(2, "html")));
    ASSERT_TRUE(page.IsDocumentWellFormed()) << name << ".html";
    const ExportedList::HtmlTable html = ExportedList::ReadHtmlTable(page);
    ASSERT_TRUE(html.read) << name << ".html holds no table";
    expectTable(html.texts, name + ".html");
    const std::filesystem::path xmlPath = folder / (name + ".xml");
    ASSERT_TRUE(writer.ExportXml(xmlPath.string()));
    CXmlDocument xml;
    ASSERT_TRUE(xml.SetDocumentUtf8(read(xmlPath)));
    ASSERT_TRUE(xml.IsDocumentWellFormed()) << name << ".xml";
    ASSERT_TRUE(xml.FindElement(u"table"));
    xml.EnterElement();
    for (size_t row = 0; row < rows.size(); ++row) {
        ASSERT_TRUE(xml.FindElement(u"row")) << "row " << row << " of " << name << ".xml";
        for (size_t column = 0; column < headers.size(); ++column) {
            const std::string attribute =
                WStringToUtf8(xml.GetAttributeNameAt(static_cast<int>(column)));
            EXPECT_EQ(xml.GetAttributeUtf8(attribute), rows[row][column])
                << "row " << row << ", " << headers[column] << " of " << name << ".xml";
        }
    }
    EXPECT_FALSE(xml.FindElement(u"row")) << name << ".xml holds more rows than the list";
}
