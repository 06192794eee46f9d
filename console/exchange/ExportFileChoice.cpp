/*
 * Decides the format, folder and name of an export file and passes the writing to ListExport. The
 * extension of the path is what selects the format, so the chooser's filter only matters by
 * completing that extension. Folder and type go through the profile: Remember stores them after an
 * export and DefaultPath builds the next suggestion from them.
 */
#include "console/exchange/ExportFileChoice.h"

#include "console/exchange/ExportCompetitorData.h"
#include "console/exchange/ExportSubject.h"
#include "console/ui/ListExport.h"
#include "console/ui/ZProfile.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "core/foundation/TextFunctions.h"

namespace {

// Indexed by Type, so the order must match that enum and the order of the entries in Filter.
constexpr const char* kExtensions[] = {".csv", ".txt", ".html", ".xml"};

}  // namespace

ExportFileChoice::Type ExportFileChoice::TypeOf(const std::string& path) const {
    const std::string extension = CExportCompetitorData::LastExtension(path);
    // Types are ordered so that XML comes last; lowering the upper bound is enough to leave it
    // out. For a lap-time export "a.xml" therefore matches nothing and counts as a page.
    const int last = HasXml() ? kXml : kHtml;
    for (int type = kCsv; type <= last; ++type) {
        if (extension == kExtensions[type]) {
            return static_cast<Type>(type);
        }
    }
    return kHtml;
}

const char* ExportFileChoice::Extension(Type type) {
    return kExtensions[type];
}

std::string ExportFileChoice::Filter() const {
    std::string filter = CLanguages::CurrentText("lgLabel_CSV_Files") + " (*.csv);;" +
                         CLanguages::CurrentText("lgLabel_TXT_Files") + " (*.txt);;" +
                         CLanguages::CurrentText("lgLabel_Web_Page") + " (*.html)";
    if (HasXml()) {
        filter += ";;" + CLanguages::CurrentText("lgLabel_XML_Files") + " (*.xml)";
    }
    return filter;
}

std::string ExportFileChoice::ChosenPath(const std::string& path, int filterIndex) const {
    const int last = HasXml() ? kXml : kHtml;
    // An index outside this export's filters falls back to a page, for example 3 when there is no
    // XML.
    const Type type =
        filterIndex >= kCsv && filterIndex <= last ? static_cast<Type>(filterIndex) : kHtml;
    const std::string wanted = Extension(type);
    // The extension is appended, never exchanged: "run.txt" with the CSV filter becomes
    // "run.txt.csv", while "run.csv" stays as it is.
    return CExportCompetitorData::LastExtension(path) == wanted ? path : path + wanted;
}

const char* ExportFileChoice::Section() const {
    return m_kind == kLaptimes ? "ExportLaptimes" : "Export";
}

std::string ExportFileChoice::KeptFolder(ZProfile& profile) const {
    const CPackage* package = CPackage::Current();
    std::string folder = profile.GetProfileString(
        Section(), "LastPath", package != nullptr ? package->GetPath(2) : std::string());
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

std::string ExportFileChoice::KeptExtension(ZProfile& profile) const {
    const std::string kept = profile.GetProfileString(Section(), "LastType", ".html");
    // The "x" turns the bare extension into a file name that TypeOf can judge. Results and
    // passings share the "Export" section, so a passing export can find ".xml" here, left by a
    // result export, and gets ".html".
    return Extension(TypeOf("x" + kept));
}

std::string ExportFileChoice::DefaultPath(ZProfile& profile,
                                          const std::vector<std::string>& nameParts) const {
    std::string name;
    for (size_t i = 0; i < nameParts.size(); ++i) {
        name += (i == 0 ? "" : " - ") + nameParts[i];
    }
    name += KeptExtension(profile);
    // Done before the folder is put in front, so that only the name is altered. Parts "A" and "B"
    // with a kept ".csv" give "A - B.csv" at this point.
    MakeValidFileName(name);
    return KeptFolder(profile) + name;
}

void ExportFileChoice::Remember(ZProfile& profile, const std::string& path) const {
    // "/out/run.csv" is kept as folder "/out/" and type ".csv"; a path without a slash keeps an
    // empty folder, to which KeptFolder adds no slash.
    const size_t slash = path.rfind('/');
    profile.WriteProfileString(
        Section(), "LastPath",
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
    profile.WriteProfileString(Section(), "LastType", Extension(TypeOf(path)));
}

bool ExportFileChoice::Write(const IListSource& list, const std::string& path,
                             const ExportSubject& subject, const char* ofKey,
                             const char* onKey) const {
    const ListExport writer(list);
    switch (TypeOf(path)) {
        case kCsv:
            return writer.ExportCsv(path);
        case kTxt:
            return writer.ExportTxt(path);
        case kXml:
            return writer.ExportXml(path);
        // Only a page needs the subject and the text keys, so it is written after the switch; the
        // other formats have returned by then.
        case kHtml:
            break;
    }
    const std::string of = CLanguages::CurrentText(ofKey);
    return writer.ExportHtml(ExportSubject::Footer(), path, subject.Title(of),
                             subject.BigHeading(onKey), subject.SmallHeading(of));
}

// Not the same as Section for results: their box is kept under "ExportResults", their folder and
// type under "Export".
const char* ExportFileChoice::OpenFileSection() const {
    switch (m_kind) {
        case kResults:
            return "ExportResults";
        case kLaptimes:
            return "ExportLaptimes";
        case kPassings:
            break;
    }
    return "Export";
}
