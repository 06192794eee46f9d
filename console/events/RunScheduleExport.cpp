/*
 * Writes a schedule list to a CSV, text or HTML file and tells the operator how it went. Run asks
 * for a path, has CompletePath settle the extension and hands the result to Write, then reports a
 * failure or offers to open the file. Write picks the format from the extension alone, so the path
 * has to be completed before it gets there. Nothing is kept between calls.
 */
#include "console/events/RunScheduleExport.h"

#include "console/ui/ListExport.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/IUrlOpener.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace {

std::string Text(const char* key) {
    return CLanguages::CurrentText(key);
}

// The extension of the file name, in lower case, without its dot; empty when it has none.
std::string ExtensionOf(const std::string& path) {
    // "Schedule.CSV" yields ".CSV" here; without its dot and in lower case it becomes "csv", so
    // the comparisons in Write ignore case.
    std::string extension = std::filesystem::path(path).extension().string();
    if (!extension.empty()) {
        extension.erase(0, 1);
    }
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

}  // namespace

std::string RunScheduleExport::Filter() {
    return Text("lgLabel_CSV_Files") + " (*.csv);;" + Text("lgLabel_TXT_Files") + " (*.txt);;" +
           Text("lgLabel_HTML_Files") + " (*.html)";
}

// Whatever follows the last dot counts as an extension: "Race 1.5" comes back unchanged, and Write
// then answers kUnknownExtension for "5". The indexes follow the order of the entries in Filter, 0
// for CSV and 1 for text, so the two must change together.
std::string RunScheduleExport::CompletePath(const std::string& path, int filterIndex) {
    if (!std::filesystem::path(path).extension().empty()) {
        return path;
    }
    return path + (filterIndex == 0 ? ".csv" : filterIndex == 1 ? ".txt" : ".html");
}

RunScheduleExport::Outcome RunScheduleExport::Write(const IListSource& list,
                                                    const std::string& path,
                                                    const std::string& footer,
                                                    const std::string& eventName) {
    const std::string extension = ExtensionOf(path);
    const ListExport writer(list);
    bool written = false;
    if (extension == "csv") {
        written = writer.ExportCsv(path);
    } else if (extension == "txt") {
        written = writer.ExportTxt(path);
    } else if (extension == "html" || extension == "htm") {
        written = writer.ExportHtml(footer, path, eventName, eventName, "");
    } else {
        return Outcome::kUnknownExtension;
    }
    return written ? Outcome::kWritten : Outcome::kNotWritten;
}

RunScheduleExport::Outcome RunScheduleExport::Run(QWidget* owner, const IListSource& list,
                                                  const std::string& footer,
                                                  const std::string& eventName) {
    const CPackage* package = CPackage::Current();
    // Without a current package the file dialog is given an empty path to start from.
    std::string path = package != nullptr ? package->GetPath(2) + "Export/" : std::string();
    int filterIndex = 0;
    const std::string title = Text("lgTitle_Export");
    if (!ZServices::FileDialog().Save(owner, title, Filter(), filterIndex, path)) {
        return Outcome::kCancelled;
    }
    path = CompletePath(path, filterIndex);
    const Outcome outcome = Write(list, path, footer, eventName);
    IMessageBox& box = ZServices::MessageBox();
    if (outcome == Outcome::kUnknownExtension) {
        box.Show(owner, Text("lgMsgGeneral_Export_Unknown_Extension"), Text("lgTitle_Export_Error"),
                 MB_OK | MB_ICONINFORMATION);
        return outcome;
    }
    if (outcome == Outcome::kNotWritten) {
        box.Show(owner, Text("lgMsgGeneral_Unable_to_create_export"), Text("lgTitle_Export_Error"),
                 MB_OK | MB_ICONINFORMATION);
        return outcome;
    }
    if (box.Show(owner, Text("lgMsgGeneral_Open_Export_File"), title, MB_YESNO) == IDYES) {
        const std::string absolute = std::filesystem::absolute(path).string();
        if (!ZServices::UrlOpener().Open("file://" + absolute)) {
            box.Show(owner, Text("lgMsgGeneral_Unable_to_open_exported_file"),
                     Text("lgTitle_Open_Export_File_Error"), MB_OK | MB_ICONINFORMATION);
        }
    }
    return outcome;
}
