#pragma once

#include "core/foundation/Parameters.h"

#include <any>
#include <cstdint>
#include <string>
#include <vector>

// A print of a template as the print system takes it: the template's file name (looked up in
// the template folder for the paper of the device settings, or among the extra templates), the
// view parameters, the printer and its device settings (a PrinterSettings block; any other block,
// an empty one included: the printer's own), the PDF file to write instead of printing, the list
// whose view the template's tables may show (read through ContextList), the number of copies and
// the option bits (0 unless set).
struct PrintJob {
    // Option bits.
    static constexpr uint32_t kPdf = 0x1;
    static constexpr uint32_t kBlackHeader = 0x2;
    static constexpr uint32_t kCurrentColumns = 0x4;
    static constexpr uint32_t kExtraTemplate = 0x8;

    std::string templateName;
    CParameters parameters;
    std::string printerName;
    std::vector<uint8_t> deviceSettings;
    std::string pdfName;
    std::any source;
    int32_t copies = 1;
    uint32_t options = 0;

    bool Has(uint32_t option) const { return (options & option) != 0; }
};
