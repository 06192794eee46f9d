/*
 * Starts the rendering of a print job. Print hands the job to the window's workspace, gives the
 * window the settings of the run, and then requests the template through a new CPrintDocument. The
 * window is that document's callback, so the work goes on there when the file arrives; a true
 * result from Print means only that the request was sent.
 */
#include "console/printing/PrintPreview.h"

#include "console/app/PrintJob.h"
#include "console/app/PrinterSettings.h"
#include "console/printing/IPreviewWindow.h"
#include "console/printing/PrintDocument.h"
#include "console/printing/TemplatePaths.h"
#include "console/printing/Workspace.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZLog.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

namespace {

void Tell(const std::string& key) {
    const CPackage* package = CPackage::Current();
    ZServices::MessageBox().Show(nullptr, CLanguages::CurrentText(key),
                                 package != nullptr ? package->GetProductName() : std::string(),
                                 MB_OK | MB_ICONWARNING);
}

}  // namespace

CPrintPreview::CPrintPreview(CWFComm* fileClient, CRMComm* resultComm,
                             std::unique_ptr<IPreviewWindow> window)
    : m_fileClient(fileClient), m_resultComm(resultComm), m_window(std::move(window)) {}

CPrintPreview::~CPrintPreview() = default;

int CPrintPreview::DoModal() {
    return IDCANCEL;
}

bool CPrintPreview::Print(const PrintJob& job, bool preview) {
    if (m_window->IsShown()) {
        ZLog::Write("print of " + job.templateName + " refused: the preview is open");
        Tell("lgMsgGeneral_Print_Preview_Open");
        return false;
    }
    CWorkspace& workspace = m_window->GetWorkspace();
    workspace.SetPrintJob(job);
    PreviewRun run;
    run.preview = preview;
    run.pdf = job.Has(PrintJob::kPdf);
    run.pdfName = job.pdfName;
    run.printerName = job.printerName;
    run.copies = job.copies;
    run.printerSettings = PrinterSettings::FromBlock(job.deviceSettings);
    // The run is set before the template is requested, because the window is what receives the
    // answer.
    m_window->SetRun(run);
    // Asked before the template name is formed, since that name depends on the page format's
    // paper.
    workspace.GetPageFormat().QueryDefaultPrinter();

    const std::string name = TemplatePaths::JobTemplate(job, workspace.GetPageFormat().GetPaper());
    // Replacing the document destroys the one of an earlier job that may still be waiting.
    m_document = std::make_unique<CPrintDocument>();
    m_document->Init(m_fileClient, m_resultComm, m_window.get());
    if (!m_document->Load(name)) {
        ZLog::Write("print of " + name + " refused: the file server cannot be reached");
        m_document.reset();
        Tell("lgMsgError_Unable_Open_File");
        return false;
    }
    return true;
}
