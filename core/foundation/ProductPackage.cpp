/*
 * Fills in the product's number, versions and names in the constructor and, in Init, has the
 * current language table serve some text keys with the wording of others. The base Init runs
 * first, and its failure ends the call before any key is touched.
 */
#include "core/foundation/ProductPackage.h"

#include "core/foundation/Languages.h"

namespace {

struct Alias {
    const char* key;
    const char* sourceKey;
};

// Which English term the product uses where the texts offer a choice.
constexpr Alias kAliases[] = {
    {"lgHeader_Car", "lgHeader_CarBike"},
    {"lgHeader_Car_RegNumber", "lgHeader_CarBike_RegNumber"},
    {"lgHeader_Car_Transponders", "lgHeader_CarBike_Transponders"},
    {"lgLabel_Car", "lgLabel_CarBike"},
    {"lgLabel_Extra_Flag", "lgLabel_Run_Stopped"},
    {"lgLabel_Select_a_Car", "lgLabel_Select_a_CarBike"},
};

}  // namespace

CProductPackage::CProductPackage() {
    m_productNumber = kProductNumber;
    m_version = kVersion;
    m_buildNumber = TRAMOX_BUILD_NUMBER;
    m_linkVersion = kLinkVersion;
    m_companyName = "Dorvik Dadidi Dozeze";
    m_productName = "Tramox";
    m_shortName = m_productName;
    m_versionText = "5.9";
    m_releaseName = TRAMOX_RELEASE_NAME;
}

bool CProductPackage::Init() {
    if (!CPackage::Init()) {
        return false;
    }
    // Without a current language table the aliases are skipped and Init still succeeds.
    if (CLanguages* languages = CLanguages::Current()) {
        for (const Alias& alias : kAliases) {
            languages->AliasKey(alias.key, alias.sourceKey);
        }
    }
    return true;
}
