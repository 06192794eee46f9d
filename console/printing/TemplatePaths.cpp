/*
 * Builds the store names of print templates and checks the header and footer names that templates
 * hold. Such a name passes through Stored, which swaps the old folder word, and then Request,
 * which cuts it and refuses it unless it lies below Print. No state is kept between calls.
 */
#include "console/printing/TemplatePaths.h"

#include "console/app/PrintJob.h"
#include "console/app/PrinterSettings.h"
#include "core/foundation/TextFunctions.h"

#include <vector>

namespace {

constexpr int kLetterPaper = 1;
constexpr int kLegalPaper = 5;
const char* const kPrintFolder = "Print";

// Splits at either separator and keeps empty parts: \Print\a.pmt gives an empty part, Print and
// a.pmt. Request needs the empty parts to notice doubled and trailing separators.
std::vector<std::string> Components(const std::string& name) {
    std::vector<std::string> parts;
    std::string part;
    for (const char c : name) {
        if (c == '\\' || c == '/') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

}  // namespace

std::string TemplatePaths::PaperFolder(int paper) {
    return paper == kLetterPaper || paper == kLegalPaper ? "Letter" : "A4";
}

std::string TemplatePaths::JobTemplate(const PrintJob& job, int printerPaper) {
    if (job.Has(PrintJob::kExtraTemplate)) {
        return "Print Extra\\" + job.templateName;
    }
    const auto settings = PrinterSettings::FromBlock(job.deviceSettings);
    return "Print\\" + PaperFolder(settings ? settings->paper : printerPaper) + "\\" +
           job.templateName;
}

std::string TemplatePaths::SaveAs(int paper, std::string typed) {
    MakeValidFileName(typed);
    if (typed.empty()) {
        return {};
    }
    return "Print\\" + PaperFolder(paper) + "\\" + typed + ".pmt";
}

std::string TemplatePaths::Stored(std::string name) {
    ReplaceAll(name, "Documents", kPrintFolder);
    return name;
}

std::optional<std::string> TemplatePaths::Request(const std::string& stored) {
    // The cut keeps one separator: Old\Print\Head\a.pmt becomes \Print\Head\a.pmt, and that is the
    // name returned. Without any Print the name stays whole and fails the test of its first part
    // below.
    const size_t last = stored.rfind(kPrintFolder);
    const std::string name =
        last == std::string::npos ? stored : stored.substr(last == 0 ? 0 : last - 1);
    if (name.find(':') != std::string::npos) {
        return std::nullopt;
    }
    std::vector<std::string> parts = Components(name);
    // One leading separator is the form the cut gives; the name is relative all the same.
    if (parts.size() > 1 && parts.front().empty() && name.size() > 1 && name[0] != name[1]) {
        parts.erase(parts.begin());
    }
    if (parts.size() < 2 || parts.front() != kPrintFolder || parts.back().empty()) {
        return std::nullopt;
    }
    // An empty part here means a doubled separator, as in Print\\a.pmt.
    for (const std::string& part : parts) {
        if (part.empty() || part == "." || part == "..") {
            return std::nullopt;
        }
    }
    return name;
}
