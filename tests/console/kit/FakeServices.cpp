/*
 * Stands in for the message box, file dialogs, process launcher, URL opener, popup menu and
 * printer, recording what it is asked and replying from queues the test fills beforehand. A
 * request is recorded before its reply is chosen, so refused and cancelled requests appear in the
 * record too. Replies come from the front of a queue, and an empty queue gives a fixed default.
 * Printing runs the caller's page drawer against a recording device and, when a PDF path is set, a
 * second time against a PDF writer. The constructor of FakeServices registers its members with
 * ZServices and the destructor takes them out again.
 */
#include "tests/console/kit/FakeServices.h"

#include "platform/ui/PaperSizes.h"
#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZRecordingDC.h"
#include "platform/ui/ZServices.h"
#include "platform/ui/ZTypes.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

// Takes the next scripted answer into the layout; false (Cancel) when there is none.
bool Answer(std::deque<std::optional<ZPrinterLayout>>& script, ZPrinterLayout& layout) {
    if (script.empty()) {
        return false;
    }
    // Copied, not referenced, because pop_front destroys the front element. A scripted Cancel uses
    // up its place in the queue as well.
    const std::optional<ZPrinterLayout> answer = script.front();
    script.pop_front();
    if (!answer) {
        return false;
    }
    layout = *answer;
    return true;
}

// The sheet of the layout's paper in device units at the resolution.
ZRect Sheet(const ZPrinterLayout& layout, int dotsPerInch) {
    // Orientation 2 is landscape and any other value portrait. A Letter sheet of 8.5 by 11 inches
    // at 82 dots per inch gives 697 by 902, and 902 by 697 in landscape.
    const QPageLayout page(PaperSizes::ToPageSize(layout.paper),
                           layout.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait,
                           QMarginsF());
    const QRect sheet = page.fullRectPixels(dotsPerInch);
    return {0, 0, sheet.width(), sheet.height()};
}

}  // namespace

int FakeMessageBox::Show(QWidget*, const std::string& text, const std::string& caption,
                         unsigned style) {
    // Recorded first, so that whileShown can already find this box at the back of the list.
    shown.push_back({text, caption, style});
    if (whileShown) {
        whileShown();
    }
    // Looked at after the callback, which may therefore still queue the answer to this very box. A
    // box opened inside the callback takes the front answer before this one does.
    if (!answers.empty()) {
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // The low four bits select the button set, and icon flags lie above them. With the Win32
    // values, MB_YESNO with a question icon is 0x24, which masks to 4 and yields IDYES.
    switch (style & 0xF) {
        case MB_ABORTRETRYIGNORE:
            return IDABORT;
        case MB_YESNOCANCEL:
        case MB_YESNO:
            return IDYES;
        case MB_RETRYCANCEL:
            return IDRETRY;
        default:
            return IDOK;
    }
}

// Common path of the four dialogs. The incoming path is recorded as the starting place before it
// can be overwritten, and a null filterIndex is recorded as 0. On Cancel neither path nor
// filterIndex changes.
bool FakeFileDialog::Answer(const std::string& kind, const std::string& title,
                            const std::string& filter, int* filterIndex, std::string& path) {
    asked.push_back({kind, title, filter, path, filterIndex != nullptr ? *filterIndex : 0});
    if (answers.empty()) {
        return false;
    }
    const auto answer = answers.front();
    answers.pop_front();
    if (!answer.chosen) {
        return false;
    }
    // A chosen answer overwrites both outputs, so one that leaves its filterIndex at the default
    // sets the caller's index to 0.
    path = answer.path;
    if (filterIndex) {
        *filterIndex = answer.filterIndex;
    }
    return true;
}

bool FakeFileDialog::Open(QWidget*, const std::string& title, const std::string& filter,
                          int& filterIndex, std::string& path) {
    return Answer("open", title, filter, &filterIndex, path);
}

bool FakeFileDialog::OpenMany(QWidget*, const std::string& title, const std::string& filter,
                              const std::string& start, std::vector<std::string>& paths) {
    // The list has to be read here, because Answer below pops the entry that holds it.
    std::vector<std::string> chosen =
        answers.empty() ? std::vector<std::string>{} : answers.front().paths;
    std::string path = start;
    if (!Answer("open many", title, filter, nullptr, path)) {
        return false;
    }
    // An answer without a list yields one file: with path "/a.txt" and no paths, the caller
    // receives just "/a.txt".
    paths = chosen.empty() ? std::vector<std::string>{path} : chosen;
    return true;
}

bool FakeFileDialog::Save(QWidget*, const std::string& title, const std::string& filter,
                          int& filterIndex, std::string& path) {
    return Answer("save", title, filter, &filterIndex, path);
}

// The folder passed in is recorded as the start and replaced when an answer is chosen.
bool FakeFileDialog::ChooseFolder(QWidget*, const std::string& title, std::string& folder) {
    return Answer("folder", title, "", nullptr, folder);
}

// Returns 0 and sets error on failure. Failed starts are recorded too and so use up an id: if the
// first start fails and the second succeeds, the second gets 1000 + 2 - 1 = 1001.
int64_t FakeProcessLauncher::Start(const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::map<std::string, std::string>& environment,
                                std::string& error) {
    started.push_back({program, arguments, environment});
    if (fail) {
        error = "No such file or directory";
        return 0;
    }
    return 1000 + static_cast<int64_t>(started.size()) - 1;
}

bool FakeUrlOpener::Open(const std::string& url) {
    opened.push_back(url);
    return !fail;
}

// As with the message box, the items are recorded before whileShown runs and the choices are read
// after it, so the callback can inspect the menu and still queue the choice.
uint32_t FakeMenuRunner::TrackPopupMenu(QWidget*, const std::vector<ZMenuItem>& items, ZPoint) {
    shown.push_back(items);
    if (whileShown) {
        whileShown();
    }
    if (choices.empty()) {
        return 0;
    }
    const uint32_t choice = choices.front();
    choices.pop_front();
    return choice;
}

std::vector<std::string> FakePrinter::GetPrinterNames() {
    calls.push_back("GetPrinterNames");
    return printers;
}

// An empty name means that there is no default printer.
std::string FakePrinter::GetDefaultPrinterName() {
    calls.push_back("GetDefaultPrinterName");
    return defaultLayout ? defaultLayout->printer : std::string();
}

bool FakePrinter::GetDefaultLayout(ZPrinterLayout& layout) {
    calls.push_back("GetDefaultLayout");
    if (!defaultLayout) {
        return false;
    }
    layout = *defaultLayout;
    return true;
}

// The log entry is built from the layout as it came in, before a scripted answer replaces it. On
// Cancel the layout stays as it was.
bool FakePrinter::ChoosePrinter(QWidget*, ZPrinterLayout& layout) {
    calls.push_back("ChoosePrinter(" + layout.printer + "," + std::to_string(layout.paper) + "," +
                    std::to_string(layout.orientation) + ")");
    return Answer(dialogAnswers, layout);
}

bool FakePrinter::ShowProperties(QWidget*, ZPrinterLayout& layout) {
    calls.push_back("ShowProperties(" + layout.printer + ")");
    return Answer(propertiesAnswers, layout);
}

// A set failure ends the job after the call is logged: no page is drawn and nothing is added to
// printed.
bool FakePrinter::Print(const ZPrinterLayout& layout, int copies, const std::string& documentName,
                        int pageCount, const PageDrawer& drawPage, std::string& error) {
    calls.push_back("Print(" + layout.printer + "," + std::to_string(layout.paper) + "," +
                    std::to_string(layout.orientation) + "," + std::to_string(copies) + "," +
                    std::to_string(pageCount) + ")");
    if (!failure.empty()) {
        error = failure;
        return false;
    }
    Printed job{layout, copies, documentName, {}};
    // A new recording device per page keeps one page's drawing calls out of the next page's list.
    for (int index = 0; index < pageCount; ++index) {
        ZRecordingDC dc;
        dc.SetPrinting(true);
        drawPage({dc, index, kRecordedDotsPerInch, Sheet(layout, kRecordedDotsPerInch)});
        job.pages.push_back(dc.Calls());
    }
    // Stored before the PDF is attempted, so the job stays recorded even when writing the PDF
    // fails and Print returns false.
    printed.push_back(std::move(job));
    if (!pdfPath.empty() && !WritePdf(layout, pageCount, drawPage)) {
        error = "The PDF file " + pdfPath + " cannot be written.";
        return false;
    }
    return true;
}

// Calls drawPage again for the same pages, now at 300 dots per inch, so a drawer must scale by the
// resolution it is given and cope with running twice per page.
bool FakePrinter::WritePdf(const ZPrinterLayout& layout, int pageCount,
                           const PageDrawer& drawPage) {
    constexpr int kPdfDotsPerInch = 300;
    QPdfWriter writer(QString::fromStdString(pdfPath));
    writer.setResolution(kPdfDotsPerInch);
    // The page layout is set before the painter begins, because beginning opens the first page.
    writer.setPageLayout(QPageLayout(
        PaperSizes::ToPageSize(layout.paper),
        layout.orientation == 2 ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF()));
    QPainter painter;
    if (!painter.begin(&writer)) {
        return false;
    }
    {
        // The inner block ends the life of this device before painter.end() is called below.
        ZQtDC dc(&painter, true);
        for (int index = 0; index < pageCount; ++index) {
            // The first page is already open after begin, so three pages need two calls of
            // newPage.
            if (index > 0 && !writer.newPage()) {
                return false;
            }
            drawPage({dc, index, kPdfDotsPerInch, Sheet(layout, kPdfDotsPerInch)});
        }
    }
    return painter.end();
}

// ZServices is handed pointers to members, so this object must outlive any use of the services by
// the code under test.
FakeServices::FakeServices() {
    ZServices::SetMessageBox(&messageBox);
    ZServices::SetFileDialog(&fileDialog);
    ZServices::SetProcessLauncher(&processLauncher);
    ZServices::SetUrlOpener(&urlOpener);
    ZServices::SetMenuRunner(&menuRunner);
    ZServices::SetPrinter(&printer);
}

// Runs before the members are destroyed, so ZServices is not left pointing at them. It clears the
// services and does not restore an earlier FakeServices, so lifetimes must not overlap.
FakeServices::~FakeServices() {
    ZServices::SetMessageBox(nullptr);
    ZServices::SetFileDialog(nullptr);
    ZServices::SetProcessLauncher(nullptr);
    ZServices::SetUrlOpener(nullptr);
    ZServices::SetMenuRunner(nullptr);
    ZServices::SetPrinter(nullptr);
}
