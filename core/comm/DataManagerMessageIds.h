#pragma once

#include <cstdint>

// The messages of the data manager (module 4), which the result manager (module 5) serves as
// well from its own store, and which every data store reads. The numbers mean something only at
// these two modules and their clients. The second names are those the result manager's side
// calls the same messages.

constexpr uint16_t kDataManagerModule = 4;
constexpr uint16_t kResultManagerModule = 5;

// The greeting's protocol words: a server answers DM_Connected only to its own.
constexpr uint32_t kDataManagerProtocol = 0x01000000;
constexpr uint32_t kResultManagerProtocol = 0x01010000;

constexpr uint16_t DM_Connected = 0x0000;
constexpr uint16_t RM_Hello = DM_Connected;
constexpr uint16_t DM_Disconnect = 0x0001;
constexpr uint16_t DM_DataReset = 0x0002;
constexpr uint16_t DM_ConnectAck = 0x0003;  // the full data set
constexpr uint16_t RM_GetAllData = DM_ConnectAck;
constexpr uint16_t DM_CreateBackup = 0x0004;
constexpr uint16_t DM_RestoreBackup = 0x0005;
constexpr uint16_t DM_RestoreData = 0x0006;
constexpr uint16_t DM_Progress = 0x0007;

constexpr uint16_t DM_AddField = 0x0010;
constexpr uint16_t DM_DeleteField = 0x0011;
constexpr uint16_t DM_ModifyField = 0x0012;

constexpr uint16_t DM_TrackList = 0x0020;
constexpr uint16_t DM_AddTrack = 0x0021;
constexpr uint16_t DM_ModifyTrack = 0x0022;
constexpr uint16_t DM_AddTimeline = 0x0023;
constexpr uint16_t DM_ModifyTimeline = 0x0024;
constexpr uint16_t DM_DeleteTimeline = 0x0025;
constexpr uint16_t DM_AddSection = 0x0026;
constexpr uint16_t DM_ModifySection = 0x0027;
constexpr uint16_t DM_DeleteSection = 0x0028;
constexpr uint16_t DM_AddTrackRecord = 0x0029;
constexpr uint16_t DM_ModifyTrackRecord = 0x002A;
constexpr uint16_t DM_DeleteTrackRecord = 0x002B;

constexpr uint16_t DM_EventList = 0x0030;
constexpr uint16_t DM_AddEvent = 0x0031;
constexpr uint16_t DM_ModifyEvent = 0x0032;
constexpr uint16_t DM_OpenEvent = 0x0033;
constexpr uint16_t DM_CloseEvent = 0x0034;

constexpr uint16_t DM_RunList = 0x0040;
constexpr uint16_t DM_AddRun = 0x0041;
constexpr uint16_t DM_ModifyRun = 0x0042;
constexpr uint16_t DM_AddRange = 0x0043;
constexpr uint16_t DM_ModifyRange = 0x0044;
constexpr uint16_t DM_DeleteRange = 0x0045;
constexpr uint16_t DM_AddAnnouncement = 0x0046;
constexpr uint16_t DM_ModifyAnnouncement = 0x0047;
constexpr uint16_t DM_DeleteAnnouncement = 0x0048;
constexpr uint16_t DM_OpenRun = 0x0049;
constexpr uint16_t DM_CloseRun = 0x004A;

constexpr uint16_t DM_MergeList = 0x0050;
constexpr uint16_t DM_AddMerge = 0x0051;
constexpr uint16_t DM_ModifyMerge = 0x0052;
constexpr uint16_t DM_AddMergeRow = 0x0053;
constexpr uint16_t DM_ModifyMergeRow = 0x0054;
constexpr uint16_t DM_DeleteMergeRow = 0x0055;
constexpr uint16_t DM_OpenMerge = 0x0056;
constexpr uint16_t DM_CloseMerge = 0x0057;

constexpr uint16_t DM_AddCompetitor = 0x0062;
constexpr uint16_t DM_ModifyCompetitor = 0x0063;
constexpr uint16_t DM_DeleteCompetitor = 0x0064;

constexpr uint16_t DM_GetPassings = 0x0070;
constexpr uint16_t RM_PassingList = DM_GetPassings;
constexpr uint16_t DM_AddPassings = 0x0071;
constexpr uint16_t RM_NewPassings = DM_AddPassings;
constexpr uint16_t DM_ModifyPassings = 0x0072;
constexpr uint16_t RM_ModifiedPassings = DM_ModifyPassings;
constexpr uint16_t DM_RefreshRun = 0x0073;

constexpr uint16_t DM_AddTxTranslation = 0x0080;
constexpr uint16_t DM_ModifyTxTranslation = 0x0081;
constexpr uint16_t DM_DeleteTxTranslation = 0x0082;

constexpr uint16_t DM_AddChampionship = 0x0101;
constexpr uint16_t DM_ModifyChampionship = 0x0102;
constexpr uint16_t DM_DeleteChampionship = 0x0103;

constexpr uint16_t DM_SetSetting = 0x0111;
constexpr uint16_t DM_SettingValue = 0x0112;
constexpr uint16_t DM_DeleteSetting = 0x0113;

constexpr uint16_t DM_ImportRunData = 0x0120;
constexpr uint16_t DM_ExportRunData = 0x0121;

// The messages that carry whole lists of records (the full data set and the four list
// messages): their records are read without a notification each.
constexpr bool IsDataManagerBulkForm(uint16_t id) {
    return id == DM_ConnectAck || id == DM_TrackList || id == DM_EventList || id == DM_RunList ||
           id == DM_MergeList;
}
