#pragma once

#include "console/app/PrinterSettings.h"
#include "console/printing/PrintDocumentCallback.h"

#include <cstdint>
#include <optional>
#include <string>

class CWorkspace;

// How the preview window runs the template that arrives: shown as a preview, or straight to the
// printer by name or to a PDF file, with the copies and the paper asked for (none: the printer's
// own).
struct PreviewRun {
    bool preview = false;
    bool pdf = false;
    std::string pdfName;
    std::string printerName;
    int32_t copies = 1;
    std::optional<PrinterSettings> printerSettings;
};

// The print preview window as the print renderer drives it: the window holds the workspace,
// takes the run of each job and receives the template the renderer asks for. User interface
// thread.
class IPreviewWindow : public CPrintDocumentCallback {
public:
    // True while the preview is open before the operator.
    virtual bool IsShown() const = 0;
    virtual CWorkspace& GetWorkspace() = 0;
    virtual void SetRun(const PreviewRun& run) = 0;
};
