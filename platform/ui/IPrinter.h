#pragma once

#include "platform/ui/ZTypes.h"

#include <functional>
#include <string>
#include <vector>

class QWidget;
class ZDC;

// A printer with its page: the paper by its Windows number (1 letter, 5 legal, 7 executive, 8 A3,
// 9 A4, 11 A5; 0 when the printer's paper is none of these), the orientation (1 portrait,
// 2 landscape) and the printer's unprintable borders in millimetres.
struct ZPrinterLayout {
    std::string printer;
    int paper = 9;
    int orientation = 1;
    double leftMargin = 0;
    double topMargin = 0;
    double rightMargin = 0;
    double bottomMargin = 0;
    friend bool operator==(const ZPrinterLayout&, const ZPrinterLayout&) = default;
};

// One page of a printed document as it is drawn: the device context, the page's index from 0,
// the device's resolution and the whole sheet in device units (its top left is the sheet's
// corner, not the printable area's).
struct ZPrintPage {
    ZDC& dc;
    int index = 0;
    int dotsPerInch = 0;
    ZRect paper;
};

// The console's one print service: the installed printers, the default printer's page, the
// system print dialog and the printer's properties, and documents of pages drawn through ZDC to a
// printer by name. User interface thread.
class IPrinter {
public:
    using PageDrawer = std::function<void(const ZPrintPage& page)>;

    virtual ~IPrinter() = default;

    virtual std::vector<std::string> GetPrinterNames() = 0;
    // Empty when there is no default printer.
    virtual std::string GetDefaultPrinterName() = 0;
    // The default printer's page; false, the layout unchanged, without a printer.
    virtual bool GetDefaultLayout(ZPrinterLayout& layout) = 0;
    // The system print dialog, starting from the layout. OK: true and the choice in the layout;
    // Cancel: false and the layout unchanged.
    virtual bool ChoosePrinter(QWidget* owner, ZPrinterLayout& layout) = 0;
    // The printer's page properties, as ChoosePrinter.
    virtual bool ShowProperties(QWidget* owner, ZPrinterLayout& layout) = 0;
    // Prints pageCount pages on the layout's printer and paper, the copies asked for, the
    // document named as given; drawPage draws each page. False, with the reason, when the
    // printer cannot be opened or a page cannot be started.
    virtual bool Print(const ZPrinterLayout& layout, int copies, const std::string& documentName,
                       int pageCount, const PageDrawer& drawPage, std::string& error) = 0;
};
