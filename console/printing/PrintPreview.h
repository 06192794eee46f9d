#pragma once

#include "console/app/IFactoryDialog.h"

#include <memory>

class CPrintDocument;
class CRMComm;
class CWFComm;
class IPreviewWindow;

// The console's one print renderer: it turns a print job into a request for the job's template,
// whose arrival the preview window turns into a preview, a print or a PDF file. The dialog helper
// makes it once and hands it to every print dialog and to the print scheduler. User interface
// thread.
class CPrintPreview : public IFactoryDialog {
public:
    CPrintPreview(CWFComm* fileClient, CRMComm* resultComm, std::unique_ptr<IPreviewWindow> window);
    ~CPrintPreview() override;
    CPrintPreview(const CPrintPreview&) = delete;
    CPrintPreview& operator=(const CPrintPreview&) = delete;

    // The renderer is never shown as a dialog of its own.
    int DoModal() override;
    // Takes the job into the workspace and asks for its template. While the preview is open a job
    // is refused with a message (false), as is one whose template cannot be asked for.
    bool Print(const PrintJob& job, bool preview) override;

    IPreviewWindow& GetWindow() { return *m_window; }

private:
    CWFComm* m_fileClient;
    CRMComm* m_resultComm;
    std::unique_ptr<IPreviewWindow> m_window;
    // The template asked for last; a later job's request replaces it. Declared after the window,
    // so that the request goes before the window it would answer.
    std::unique_ptr<CPrintDocument> m_document;
};
