#pragma once

#include "core/foundation/Package.h"

// The package of this product: its number, version and names, the same in the console and the
// server, and the product's choice among the English terms.
class CProductPackage : public CPackage {
public:
    static constexpr int kProductNumber = 22;
    static constexpr uint32_t kVersion = 0x05090000;      // 5.9.0
    static constexpr uint32_t kLinkVersion = 0x04010000;  // the kernel link's package word

    CProductPackage();

    // Opens the shared clock (false when it can't be opened, and nothing else is done), then
    // gives the product's terms the English texts of the installed translation table.
    bool Init() override;
};
