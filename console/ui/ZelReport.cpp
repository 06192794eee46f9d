/*
 * Lays tables out over a grid of pages and paints them to a printer or into a PDF. Print and
 * WritePdf both go through PaintPages, which lays the tables out afresh and has DrawPage draw the
 * cells of each page through DrawCell. The printer object is shared state: the print dialog leaves
 * its paper choice there, and the PDF takes its paper size from it. Drawing uses one continuous
 * surface in report units, and the painter's window selects the page.
 */
#include "console/ui/ZelReport.h"

#include "console/ui/ZelReportBorder.h"
#include "core/foundation/FileFunctions.h"
#include "core/foundation/Languages.h"
#include "core/foundation/Package.h"
#include "platform/ui/IFileDialog.h"
#include "platform/ui/IMessageBox.h"
#include "platform/ui/ZDC.h"
#include "platform/ui/ZQtDC.h"
#include "platform/ui/ZServices.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>

#include <cstdint>

CZelReport::CZelReport(const ZFontSpec* defaultFont)
    : m_printer(std::make_unique<QPrinter>()), m_defaultFont(defaultFont) {}

CZelReport::~CZelReport() = default;

// The report owns the table. The pointer stays good while more tables are added, since each table
// is its own heap object.
CZelReportTable* CZelReport::AddTable() {
    m_tables.push_back(std::make_unique<CZelReportTable>(m_defaultFont));
    return m_tables.back().get();
}

// The dialog works on m_printer itself, so an accepted paper size is there for Layout to read. The
// orientation comes from the parameter. Cancelling leaves m_landscape and m_selectionChosen as
// they were.
bool CZelReport::ShowPrintDialog(bool selectionAvailable, bool landscape, QWidget* owner) {
    QPrintDialog dialog(m_printer.get(), owner);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, selectionAvailable);
    if (selectionAvailable) {
        dialog.setPrintRange(QAbstractPrintDialog::Selection);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    m_landscape = landscape;
    m_selectionChosen = dialog.printRange() == QAbstractPrintDialog::Selection;
    return true;
}

int CZelReport::GetPaperSize() const {
    switch (m_printer->pageLayout().pageSize().id()) {
        case QPageSize::Legal: return ReportPaginator::kPaperLegal;
        case QPageSize::Executive: return ReportPaginator::kPaperExecutive;
        case QPageSize::A3: return ReportPaginator::kPaperA3;
        case QPageSize::A4: return ReportPaginator::kPaperA4;
        case QPageSize::A5: return ReportPaginator::kPaperA5;
        default: return ReportPaginator::kPaperLetter;
    }
}

// The order counts: Paginate needs the page height, and the pages are counted on the tables as
// Paginate leaves them. DrawPage reads the m_pageSize set here.
ReportPaginator::Grid CZelReport::Layout() {
    m_pageSize = ReportPaginator::GetPageSize(GetPaperSize(), m_landscape);
    ReportPaginator::Paginate(m_tables, m_pageSize.cy);
    return ReportPaginator::CountPages(m_tables, m_pageSize);
}

void CZelReport::PaintPages(QPagedPaintDevice& device) {
    const ReportPaginator::Grid grid = Layout();
    QPainter painter(&device);
    ZQtDC dc(&painter, true);
    const int w = m_pageSize.cx;
    const int h = m_pageSize.cy;
    // One page of report units, the footer's room included, fills the device's page.
    const QRect viewport(0, 0, device.width(), device.height());
    for (const ReportPaginator::Page& page : ReportPaginator::PageOrder(grid)) {
        // The device is already on its first page when painting begins, so a new one is started
        // only from number 2 on.
        if (page.number > 1) {
            device.newPage();
        }
        painter.setViewport(viewport);
        // Moving the window lets DrawPage keep to layout coordinates: the page at across 1, down 2
        // starts at (w, 2 * h). The extra kFooterHeight makes room below the page's area for the
        // footer line.
        painter.setWindow(page.across * w, page.down * h, w, h + ReportPaginator::kFooterHeight);
        DrawPage(page.across, page.down, page.number, grid.Total(), dc);
    }
}

void CZelReport::Print() {
    // Must come before painting, because the orientation decides the device width and height that
    // PaintPages scales to.
    m_printer->setPageOrientation(m_landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    const CPackage* package = CPackage::Current();
    m_printer->setDocName(QString::fromStdString(package != nullptr ? package->GetProductName() : ""));
    PaintPages(*m_printer);
}

// The document is built in memory, so the target is touched only by ReplaceFileContent, whose 0
// means success. The inner block ends the writer before the bytes are taken, and zero margins make
// the whole sheet paintable.
bool CZelReport::WritePdf(const std::string& path) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(m_printer->pageLayout().pageSize(),
                                         m_landscape ? QPageLayout::Landscape
                                                     : QPageLayout::Portrait,
                                         QMarginsF(0, 0, 0, 0)));
        PaintPages(writer);
    }
    const QByteArray& bytes = buffer.data();
    return ReplaceFileContent(path, bytes.constData(), static_cast<uint32_t>(bytes.size())) == 0;
}

// False covers a cancelled dialog as well as a failed write, but only the failed write shows a
// message.
bool CZelReport::ExportPdf(QWidget* owner) {
    int filterIndex = 0;
    std::string path;
    if (!ZServices::FileDialog().Save(owner, CLanguages::CurrentText("lgTitle_Save_PDF_File"),
                                      CLanguages::CurrentText("lgLabel_PDF_Files") + " (*.pdf)",
                                      filterIndex, path)) {
        return false;
    }
    // A case-sensitive "contains", as for the list exports: "x.PDF" gets ".pdf" added.
    if (path.find(".pdf") == std::string::npos) {
        path += ".pdf";
    }
    if (!WritePdf(path)) {
        ZServices::MessageBox().Show(owner,
                                     CLanguages::CurrentText("lgMsgGeneral_Unable_to_create_export"),
                                     CLanguages::CurrentText("lgTitle_Export_Error"),
                                     MB_OK | MB_ICONINFORMATION);
        return false;
    }
    return true;
}

// Row tops are summed from the table's y, so rows above the page are walked too. A row ending
// exactly at area.top belongs to the page before, and the walk stops at the first row starting at
// or below area.bottom. A cell crossing a side edge is drawn on both pages.
void CZelReport::DrawPage(int i, int j, int number, int total, ZDC& dc) const {
    const int w = m_pageSize.cx;
    const int h = m_pageSize.cy;
    const ZRect area{i * w, j * h, (i + 1) * w, (j + 1) * h};
    for (const auto& table : m_tables) {
        const ZRect bounds{table->x, table->y, table->x + table->width, table->y + table->height};
        if (!bounds.Intersects(area)) {
            continue;
        }
        int top = table->y;
        for (const auto& row : table->Rows()) {
            if (top >= area.bottom) {
                break;
            }
            const int bottom = top + row->GetHeight();
            if (bottom > area.top) {
                int left = table->x;
                for (size_t c = 0; c < table->Columns().size(); ++c) {
                    const CZelReportColumn& column = *table->Columns()[c];
                    const ZRect rect{left, top, left + column.width, bottom};
                    const CZelReportCell* cell = row->GetCell(static_cast<int>(c));
                    if (cell != nullptr && rect.Intersects(area)) {
                        DrawCell(rect, column, *row, *cell, dc);
                    }
                    // Advances even when the row has no cell here; otherwise the columns after it
                    // would shift left.
                    left += column.width;
                }
            }
            top = bottom;
        }
    }
    const std::string footer = CLanguages::CurrentText("lgLabel_Page") + " " +
                               std::to_string(number) + "/" + std::to_string(total);
    ZRect footerRect{area.left, area.bottom, area.right - ReportPaginator::kFooterHeight,
                     area.bottom + ReportPaginator::kFooterHeight};
    dc.DrawText(footer, footerRect, DT_RIGHT | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
}

void CZelReport::DrawCell(const ZRect& rect, const CZelReportColumn& column,
                          const CZelReportRow& row, const CZelReportCell& cell, ZDC& dc) const {
    if (cell.border != nullptr) {
        const CZelReportBorder& border = *cell.border;
        const ZPen previous = dc.GetPen();
        auto line = [&dc](COLORREF color, int x1, int y1, int x2, int y2) {
            dc.SelectPen({PS_SOLID, 1, color});
            dc.MoveTo(x1, y1);
            dc.LineTo(x2, y2);
        };
        // Thick borders grow inwards. With rightWidth 2 the lines stand at right - 1 and right -
        // 2, since right and bottom lie just outside the cell. A later edge covers the corner it
        // shares with an earlier one.
        for (int k = 0; k < border.leftWidth; ++k) {
            line(border.leftColor, rect.left + k, rect.top, rect.left + k, rect.bottom);
        }
        for (int k = 0; k < border.topWidth; ++k) {
            line(border.topColor, rect.left, rect.top + k, rect.right, rect.top + k);
        }
        for (int k = 0; k < border.bottomWidth; ++k) {
            line(border.bottomColor, rect.left, rect.bottom - 1 - k, rect.right,
                 rect.bottom - 1 - k);
        }
        for (int k = 0; k < border.rightWidth; ++k) {
            line(border.rightColor, rect.right - 1 - k, rect.top, rect.right - 1 - k, rect.bottom);
        }
        dc.SelectPen(previous);
    }
    ZRect textRect = rect;
    unsigned alignment = DT_LEFT;
    switch (column.alignment) {
        case CZelReportColumn::kRight:
            textRect.right -= 3;
            alignment = DT_RIGHT;
            break;
        case CZelReportColumn::kCenter:
            alignment = DT_CENTER;
            break;
        default:
            textRect.right += 3;
            break;
    }
    // The cell's font wins over the row's, and the row's over the column's. With none set the DC's
    // current font is used, so the previous font is put back after the text to keep it from
    // carrying over to the next cell.
    const ZFontSpec* font = cell.font != nullptr  ? cell.font
                            : row.GetFont() != nullptr ? row.GetFont()
                                                       : column.font;
    ZFontSpec previousFont;
    if (font != nullptr) {
        previousFont = dc.SelectFont(*font);
    }
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(cell.text, textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | alignment);
    if (font != nullptr) {
        dc.SelectFont(previousFont);
    }
}
