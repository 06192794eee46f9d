#pragma once

#include "core/foundation/Parameters.h"

#include <cstdint>
#include <string>
#include <vector>

// A print of a template as the print system takes it: the template's file name (looked up in
// the template folder for the paper of the device settings), the view parameters, the printer
// and its device settings (a PrinterSettings block; any other block, an empty one included: the
// printer's own), the number of copies and the option bits (0 unless set).
struct PrintJob {
    std::string templateName;
    CParameters parameters;
    std::string printerName;
    std::vector<uint8_t> deviceSettings;
    int32_t copies = 1;
    uint32_t options = 0;
};
