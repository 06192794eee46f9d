#pragma once

#include <functional>
#include <string>
#include <vector>

class IListSource;
class QWidget;

// Writes what a list shows to a file: CSV, plain text with tabs, an HTML page with the list's cell
// colours, or XML; the visible columns in display order, every row, the texts as the list shows
// them. `Export` lets the operator choose the file and one of the first three formats; other
// windows call the writers with a path of their own. Every file is written whole through a
// temporary file and renamed, so a failed write leaves no partial file and the writer returns
// false. Texts of any length are written whole. User interface thread; the list must not change
// while a writer runs.
class ListExport {
public:
    explicit ListExport(const IListSource& list) : m_list(list) {}

    // Asks for the file (the last format chosen under this dialog title first) and writes it;
    // tells the operator when it could not be written. False when cancelled or not written.
    bool Export(QWidget* owner, const std::string& defaultName, const std::string& title,
                const std::string& footer, const std::string& pageTitle,
                const std::string& heading, const std::string& subHeading) const;

    bool ExportCsv(const std::string& path) const;
    bool ExportTxt(const std::string& path) const;
    bool ExportHtml(const std::string& footer, const std::string& path,
                    const std::string& pageTitle, const std::string& heading,
                    const std::string& subHeading) const;
    bool ExportXml(const std::string& path) const;

    // The files' bytes, as the writers write them.
    std::string BuildCsv() const;
    std::string BuildTxt() const;
    std::string BuildHtml(const std::string& footer, const std::string& pageTitle,
                          const std::string& heading, const std::string& subHeading) const;
    std::string BuildXml() const;

    // The XML attribute name of a header text: blanks and "/" become "_", "1st", "2nd" and "3rd"
    // become "First", "Second" and "Third", and whatever is still no XML name is made one.
    static std::string MakeAttributeName(const std::string& header);

private:
    // The writers append to `out` and call lineDone after every line, so that a file can take
    // the text piece by piece. CSV and TXT differ only in how a text is enclosed and what
    // separates two.
    void WriteDelimited(bool quoted, char separator, std::string& out,
                        const std::function<void()>& lineDone) const;
    void WriteXml(std::string& out, const std::function<void()>& lineDone) const;
    void WriteHtml(const std::string& footer, const std::string& pageTitle,
                   const std::string& heading, const std::string& subHeading, std::string& out,
                   const std::function<void()>& lineDone) const;

    const IListSource& m_list;
};
