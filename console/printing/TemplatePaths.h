#pragma once

#include <optional>
#include <string>

struct PrintJob;

// Where print templates lie in the server's file store: the report templates in a folder of the
// paper under "Print", the extra templates in "Print Extra", and the header and footer files a
// template names, which must lie below "Print". Any thread.
class TemplatePaths {
public:
    // "Letter" for the letter and legal papers (1 and 5), else "A4".
    static std::string PaperFolder(int paper);
    // The template a job asks for: in the folder of the job's paper (the printer's paper when the
    // job's settings name none), or among the extra templates.
    static std::string JobTemplate(const PrintJob& job, int printerPaper);
    // A name typed to save a template as, made a valid file name, in the paper's folder with the
    // template extension; empty for an empty name.
    static std::string SaveAs(int paper, std::string typed);
    // A header or footer name as a template holds it, with an old "Documents" folder read as
    // "Print".
    static std::string Stored(std::string name);
    // The name under which a stored header or footer name is fetched and stored: cut to begin at
    // the separator before its last "Print". None for a name that does not then lie below "Print"
    // (an absolute name, a drive, a ".." step).
    static std::optional<std::string> Request(const std::string& stored);
};
