#pragma once

#include "console/exchange/ExportTarget.h"

// The passing export: the timing window's passing list written to a CSV, text or HTML file with
// the columns it shows or with every column it defines; the list shows its own columns again
// afterwards (their widths are those showing them gives). User interface thread; the list must
// outlive the export.
class CExportPassing : public ExportTarget {
public:
    // Writes the file of the type its name's extension says (anything but CSV and text is a
    // page); nothing without a list or when the run is gone.
    Outcome Export();
    // Every column the list defines, in the order of their ids.
    void ShowAllColumns();
};
