#include <cstdio>

#include "core/foundation/ProductPackage.h"
#include "core/foundation/TextFunctions.h"

int main() {
    CProductPackage package;
    CPackage::SetCurrent(&package);
    std::printf("%s Server %s\n", package.GetProductName().c_str(),
                FormatVersion(package.GetVersion(), package.GetBuildNumber()).c_str());
    return 0;
}
