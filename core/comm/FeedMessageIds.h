#pragma once

#include <cstdint>

// Message ids of the feed modules: the server's data-feed module (32) and the console's local
// app feed (67). Each feed answers its own block of ids.
namespace FeedMessageIds {

constexpr uint16_t FEED_Connect = 0x0200;
constexpr uint16_t FEED_Disconnect = 0x0201;

// Scoreboard feed
constexpr uint16_t FEED_ScoreboardStatus = 0x0210;
constexpr uint16_t FEED_ScoreboardSettings = 0x0211;
constexpr uint16_t FEED_ScoreboardSetSettings = 0x0212;
constexpr uint16_t FEED_ScoreboardRunFlags = 0x0213;
constexpr uint16_t FEED_ScoreboardAttachRun = 0x0214;
constexpr uint16_t FEED_ScoreboardRefresh = 0x0215;

// Multi-loop feed
constexpr uint16_t FEED_VandrelStatus = 0x0220;
constexpr uint16_t FEED_VandrelSettings = 0x0221;
constexpr uint16_t FEED_VandrelSetSettings = 0x0222;
constexpr uint16_t FEED_VandrelDefaultRates = 0x0223;

// Local app feed
constexpr uint16_t FEED_AppFeedStatus = 0x0230;
constexpr uint16_t FEED_AppFeedSettings = 0x0231;
constexpr uint16_t FEED_AppFeedSetSettings = 0x0232;
constexpr uint16_t FEED_AppFeedRunFlags = 0x0233;
constexpr uint16_t FEED_AppFeedAttachRun = 0x0234;
constexpr uint16_t FEED_AppFeedRefresh = 0x0235;

// Results-information feed
constexpr uint16_t FEED_KDSStatus = 0x0240;
constexpr uint16_t FEED_KDSSettings = 0x0241;
constexpr uint16_t FEED_KDSSetSettings = 0x0242;

}  // namespace FeedMessageIds
