#pragma once

#include <array>
#include <cstddef>

// The column keys of competitor text files, in column-kind order: the order of the cells of rows
// built from competitors and of the wide layout the export writes.
inline constexpr std::array<const char*, 27> CImportColumnKeys = {
    "No",           "Class",           "FirstName",
    "LastName",     "CarRegistration", "DriverRegistration",
    "Transponder1", "Transponder2",    "Transponder3",
    "Transponder4", "Transponder5",    "Transponder6",
    "Additional1",  "Additional2",     "Additional3",
    "Additional4",  "Additional5",     "Additional6",
    "Additional7",  "Additional8",     "Driver1",
    "Driver2",      "Driver3",         "Driver4",
    "Driver5",      "Driver6",         "SelectedMainTransponder",
};

// The short layout: two transponders and no drivers. The appliance's competitor list comes in it,
// and the export writes it unless competitors carry a transponder per driver.
inline constexpr std::array<const char*, 17> CImportShortColumnKeys = {
    "No",
    "Class",
    "FirstName",
    "LastName",
    "CarRegistration",
    "DriverRegistration",
    "Transponder1",
    "Transponder2",
    "Additional1",
    "Additional2",
    "Additional3",
    "Additional4",
    "Additional5",
    "Additional6",
    "Additional7",
    "Additional8",
    "SelectedMainTransponder",
};

// How many transponders, additional texts and drivers the wide layout carries.
inline constexpr size_t kImportTransponders = 6;
inline constexpr size_t kImportAdditionalTexts = 8;
inline constexpr size_t kImportDrivers = 6;
