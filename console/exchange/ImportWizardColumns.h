#pragma once

#include <array>

// The sixteen columns the competitor import wizard lets the operator set up and shows: the
// column key, the label beside its choice on the column page, the choice's control id and the
// caption of the sample's and the row list's column. The additional texts' captions are the
// event's field names.
struct ImportWizardColumn {
    const char* key;
    const char* labelKey;
    int choiceId;
    const char* captionKey;
};

inline constexpr size_t kImportWizardAdditionalFirst = 8;

inline constexpr std::array<ImportWizardColumn, 16> kImportWizardColumns = {{
    {"No", "lgHeader_No:", 16074, "lgHeader_No"},
    {"FirstName", "lgLabel_First_Name:", 16066, "lgLabel_First_Name"},
    {"LastName", "lgLabel_Last_Name:", 16071, "lgLabel_Last_Name"},
    {"Class", "lgLabel_Class:", 16058, "lgLabel_Class"},
    {"CarRegistration", "lgHeader_Car_RegNumber:", 16056, "lgHeader_Car_RegNumber"},
    {"DriverRegistration", "lgHeader_Driver_RegNumber:", 16061, "lgHeader_Driver_RegNumber"},
    {"Transponder1", "lgLabel_Transponder:", 16082, "lgLabel_Transponder"},
    {"Transponder2", "lgLabel_2ndTransponder:", 16084, "lgLabel_2ndTransponder"},
    {"Additional1", "lgLabel_Additional1:", 16047, ""},
    {"Additional2", "lgLabel_Additional2:", 16048, ""},
    {"Additional3", "lgLabel_Additional3:", 16049, ""},
    {"Additional4", "lgLabel_Additional4:", 16050, ""},
    {"Additional5", "lgLabel_Additional5:", 16051, ""},
    {"Additional6", "lgLabel_Additional6:", 16052, ""},
    {"Additional7", "lgLabel_Additional7:", 16053, ""},
    {"Additional8", "lgLabel_Additional8:", 16054, ""},
}};
