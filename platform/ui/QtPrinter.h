#pragma once

#include "platform/ui/IPrinter.h"

// The print service over Qt: QPrinterInfo for the printers, QPrintDialog and QPageSetupDialog,
// and QPrinter behind a ZQtDC for the pages.
class QtPrinter : public IPrinter {
public:
    std::vector<std::string> GetPrinterNames() override;
    std::string GetDefaultPrinterName() override;
    bool GetDefaultLayout(ZPrinterLayout& layout) override;
    bool ChoosePrinter(QWidget* owner, ZPrinterLayout& layout) override;
    bool ShowProperties(QWidget* owner, ZPrinterLayout& layout) override;
    bool Print(const ZPrinterLayout& layout, int copies, const std::string& documentName,
               int pageCount, const PageDrawer& drawPage, std::string& error) override;
};
