#pragma once

#include <string>

class IListSource;
class QWidget;

// The schedule's export: the operator chooses a CSV, text or HTML file (in the documents
// folder's "Export" folder first); a name without extension takes the chosen filter's. The list
// is written as it shows, the HTML page under the event's name with the list exports' footer.
// An extension other than csv, txt, html or htm, and a file that could not be written, are
// reported; only a written file is offered for opening, and a file that could not be opened is
// reported. User interface thread.
class RunScheduleExport {
public:
    enum class Outcome { kWritten, kCancelled, kUnknownExtension, kNotWritten };

    // The file dialog's filters, in order: CSV, text, HTML.
    static std::string Filter();
    // The path as typed with the filter's extension added when it has none.
    static std::string CompletePath(const std::string& path, int filterIndex);
    // Writes the file by its extension; kUnknownExtension writes nothing.
    static Outcome Write(const IListSource& list, const std::string& path,
                         const std::string& footer, const std::string& eventName);

    // The whole export with the operator, through the file dialog, message box and address
    // opener services.
    static Outcome Run(QWidget* owner, const IListSource& list, const std::string& footer,
                       const std::string& eventName);
};
