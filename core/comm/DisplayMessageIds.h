#pragma once

#include <cstdint>

// Message ids of the display manager, module 261, a peer outside the two programs.
namespace DisplayMessageIds {

constexpr uint16_t DISP_Connect = 0x0200;
constexpr uint16_t DISP_Disconnect = 0x0201;
constexpr uint16_t DISP_GetDisplays = 0x2100;
constexpr uint16_t DISP_DisplayAdded = 0x2101;
constexpr uint16_t DISP_DisplayChanged = 0x2102;
constexpr uint16_t DISP_DisplayRemoved = 0x2103;
constexpr uint16_t DISP_GetScreenSets = 0x2201;
constexpr uint16_t DISP_DisplayData = 0x2202;
constexpr uint16_t DISP_SelectScreenSet = 0x2203;

}  // namespace DisplayMessageIds
