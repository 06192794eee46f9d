#pragma once

#include <string>
#include <vector>

class ExportSubject;
class IListSource;
class ZProfile;

// Where the result, lap-time and passing exports write and in which format, without windows:
// the type a path is written as (its last extension, in any letter case), the chooser's filter,
// the path a chosen filter completes, the folder and type kept in the profile from the last
// export, the default name in that folder, and the profile section of the finish page's
// open-the-file box. The path always keeps its own letter case. User interface thread.
class ExportFileChoice {
public:
    enum Kind : int { kResults, kLaptimes, kPassings };
    // The types, in the chooser's filter order; the lap-time and passing exports have no XML.
    enum Type : int { kCsv, kTxt, kHtml, kXml };

    explicit ExportFileChoice(Kind kind) : m_kind(kind) {}

    bool HasXml() const { return m_kind == kResults; }
    // The type the path is written as: by its last extension; anything else is a page.
    Type TypeOf(const std::string& path) const;
    static const char* Extension(Type type);
    // "CSV files (*.csv);;Text file (*.txt);;Web Page (*.html)" and, for results, ";;XML files
    // (*.xml)", in the current language.
    std::string Filter() const;
    // The chosen path with the chosen filter's extension appended unless it already ends in it.
    std::string ChosenPath(const std::string& path, int filterIndex) const;

    // The profile section of the kept folder and type ("Export" or "ExportLaptimes").
    const char* Section() const;
    // The folder of the last export, ending in "/" (the documents folder at first).
    std::string KeptFolder(ZProfile& profile) const;
    // The extension of the last export's type (".html" at first); a type this export does not
    // write is kept as a page.
    std::string KeptExtension(ZProfile& profile) const;
    // The name parts joined by " - ", with the kept extension, made a valid file name and put
    // in the kept folder.
    std::string DefaultPath(ZProfile& profile, const std::vector<std::string>& nameParts) const;
    // Keeps the path's folder and type for the next export.
    void Remember(ZProfile& profile, const std::string& path) const;

    // Writes what the list shows as the path's type says; a page gets the headings of the run or
    // merge with the text of `ofKey` (and of `onKey` in its big heading, when given). False when
    // the file could not be written.
    bool Write(const IListSource& list, const std::string& path, const ExportSubject& subject,
               const char* ofKey, const char* onKey = nullptr) const;

    // Where the finish page keeps its open-the-file box, and the box's first state.
    const char* OpenFileSection() const;
    int OpenFileDefault() const { return m_kind == kPassings ? 1 : 0; }

private:
    Kind m_kind;
};
