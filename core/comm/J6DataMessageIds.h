#pragma once

#include <cstdint>

// Message ids of the J6 data manager, module 19.
namespace J6DataMessageIds {

constexpr uint16_t J6D_SetOnboardFeed = 0x0251;
constexpr uint16_t J6D_Message0x0251 = J6D_SetOnboardFeed;
// Reports of module 3 that module 19 relays to its clients unchanged.
constexpr uint16_t J6D_OnboardMessage = 0x0252;
constexpr uint16_t J6D_OnboardStatus = 0x0253;
constexpr uint16_t J6D_SetCompetitorExport = 0x0254;
constexpr uint16_t J6D_Message0x0254 = J6D_SetCompetitorExport;
constexpr uint16_t J6D_TransponderPosition = 0x0255;
constexpr uint16_t J6D_OnboardFeedState = 0x0256;
constexpr uint16_t J6D_CompetitorExportState = 0x0257;
constexpr uint16_t J6D_SetPassingTrigger = 0x0258;
constexpr uint16_t J6D_Message0x0258 = J6D_SetPassingTrigger;
constexpr uint16_t J6D_PassingTriggerState = 0x0259;

}  // namespace J6DataMessageIds
