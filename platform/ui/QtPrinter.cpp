/*
 * Carries a ZPrinterLayout to and from QPrinter, for the dialogs and for printing. Apply writes a
 * layout to a printer and Read makes one from it; the dialogs run Apply, the dialog and then Read,
 * while Print only applies. Each operation builds its own QPrinter, so nothing is kept between
 * calls but the layout the caller holds.
 */
#include "platform/ui/QtPrinter.h"

#include "platform/ui/PaperSizes.h"
#include "platform/ui/ZQtDC.h"

#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// The layout's printer and page set on a printer.
void Apply(const ZPrinterLayout& layout, QPrinter& printer) {
    // Without a name the printer QPrinter picked for itself stays.
    if (!layout.printer.empty()) {
        printer.setPrinterName(QString::fromStdString(layout.printer));
    }
    printer.setPageSize(PaperSizes::ToPageSize(layout.paper));
    // Orientation 2 is landscape and any other value prints as portrait; Read gives back just 1 or
    // 2.
    printer.setPageOrientation(layout.orientation == 2 ? QPageLayout::Landscape
                                                       : QPageLayout::Portrait);
}

// The printer's name, page and unprintable borders.
ZPrinterLayout Read(QPrinter& printer) {
    ZPrinterLayout layout;
    layout.printer = printer.printerName().toStdString();
    const QPageLayout page = printer.pageLayout();
    layout.paper = PaperSizes::FromPageSize(page.pageSize());
    layout.orientation = page.orientation() == QPageLayout::Landscape ? 2 : 1;
    // Asked for in millimetres whatever unit the page layout itself uses.
    const QMarginsF margins = page.margins(QPageLayout::Millimeter);
    layout.leftMargin = margins.left();
    layout.topMargin = margins.top();
    layout.rightMargin = margins.right();
    layout.bottomMargin = margins.bottom();
    return layout;
}

// A printer dialog over the layout's printer and page; OK reads the choice back into it.
template <class Dialog, class Setup>
bool RunDialog(QWidget* owner, ZPrinterLayout& layout, Setup setup) {
    QPrinter printer;
    Apply(layout, printer);
    Dialog dialog(&printer, owner);
    // Options have to be set before the dialog is shown.
    setup(dialog);
    // On cancel the caller's layout stays as it was.
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    layout = Read(printer);
    return true;
}

}  // namespace

std::vector<std::string> QtPrinter::GetPrinterNames() {
    std::vector<std::string> names;
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        names.push_back(name.toStdString());
    }
    return names;
}

std::string QtPrinter::GetDefaultPrinterName() {
    return QPrinterInfo::defaultPrinterName().toStdString();
}

bool QtPrinter::GetDefaultLayout(ZPrinterLayout& layout) {
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    // Null when the system has no default printer; the layout is then left alone.
    if (info.isNull()) {
        return false;
    }
    QPrinter printer(info);
    layout = Read(printer);
    return true;
}

bool QtPrinter::ChoosePrinter(QWidget* owner, ZPrinterLayout& layout) {
    return RunDialog<QPrintDialog>(owner, layout, [](QPrintDialog& dialog) {
        // Read takes back only the printer, page and margins, so a selection, page range or file
        // target chosen here would be lost.
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
        dialog.setOption(QAbstractPrintDialog::PrintToFile, false);
    });
}

bool QtPrinter::ShowProperties(QWidget* owner, ZPrinterLayout& layout) {
    return RunDialog<QPageSetupDialog>(owner, layout, [](QPageSetupDialog&) {});
}

bool QtPrinter::Print(const ZPrinterLayout& layout, int copies, const std::string& documentName,
                      int pageCount, const PageDrawer& drawPage, std::string& error) {
    QPrinter printer(QPrinter::HighResolution);
    Apply(layout, printer);
    printer.setCopyCount(copies);
    printer.setDocName(QString::fromStdString(documentName));
    // Puts the origin at the corner of the paper instead of the printable area, to match the sheet
    // rectangle that starts at 0, 0.
    printer.setFullPage(true);
    QPainter painter;
    // Beginning the painter also opens the first page, so the printer is set up completely before
    // this.
    if (!painter.begin(&printer)) {
        error = "The printer \"" + layout.printer + "\" cannot be opened.";
        return false;
    }
    ZQtDC dc(&painter, true);
    // The whole paper in device pixels: 8.5 inches at 600 dots per inch is 5100 wide.
    const QRect sheet = printer.paperRect(QPrinter::DevicePixel).toRect();
    for (int index = 0; index < pageCount; ++index) {
        // Only the later pages need a new page, so three pages make two calls. Failing at index 1
        // reports page 2, and the pages before it have already been drawn.
        if (index > 0 && !printer.newPage()) {
            error = "Page " + std::to_string(index + 1) + " cannot be started.";
            painter.end();
            return false;
        }
        drawPage({dc, index, printer.resolution(), {0, 0, sheet.width(), sheet.height()}});
    }
    painter.end();
    return true;
}
