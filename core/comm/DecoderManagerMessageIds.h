/*
 * Defines the 16-bit numbers that tell the decoder manager's messages apart, grouped by subject,
 * and the protocol word that VdmConnect sends by default. A message carries just the number, so
 * names that share one cannot be told apart by id, and a switch can have only one of them as a
 * case label. Aliases are defined through the other name, so changing a number changes both. The
 * layouts of many of these messages are the payload types in DecoderManagerPayloads.h.
 */
#pragma once

#include <cstdint>

// Message ids of the virtual decoder manager, module 3. The same numbers mean other things at
// other modules. Where two names are given for one id, the second is an alias for code that
// knows the message by that name.
namespace DecoderManagerMessageIds {

// Connection
constexpr uint16_t VDM_Connect = 0x0010;
constexpr uint16_t VDM_Disconnect = 0x0011;
constexpr uint16_t VDM_VersionRefused = 0x0012;
constexpr uint16_t VDM_Message0x0012 = VDM_VersionRefused;
constexpr uint16_t VDM_ConnectDecoders = 0x0016;
// From the server's run list after run changes: one int32, 1 when no run is active or the
// active run has flag 0x200. Module 3 has no handler for it.
constexpr uint16_t VDM_RunState = 0x0018;

// Ports
constexpr uint16_t VDM_PortList = 0x0020;
constexpr uint16_t VDM_PortAdded = 0x0021;
constexpr uint16_t VDM_PortChanged = 0x0022;
constexpr uint16_t VDM_ClosePort = 0x0023;
constexpr uint16_t VDM_SetPortValue = 0x0024;
constexpr uint16_t VDM_TimelineCommand = 0x0025;

// Decoders
constexpr uint16_t VDM_GetDecoders = 0x0040;
constexpr uint16_t VDM_DecoderNotice = VDM_GetDecoders;
constexpr uint16_t VDM_DecoderAdded = 0x0041;
constexpr uint16_t VDM_DecoderChanged = 0x0042;
// VdmAssignDecoder names the decoder either by id with an empty address, or by address with the id
// 0xFFFFFFFF.
constexpr uint16_t VDM_AssignDecoder = 0x0043;
constexpr uint16_t VDM_PowerOffDecoder = 0x0044;
constexpr uint16_t VDM_ResetDecoder = 0x0045;
// This number has three names. A test for VDM_DecoderRemoved also matches a state change or a
// times message, so the id alone does not say which one arrived.
constexpr uint16_t VDM_DecoderStateChanged = 0x0047;
constexpr uint16_t VDM_DecoderTimes = VDM_DecoderStateChanged;
constexpr uint16_t VDM_DecoderRemoved = VDM_DecoderStateChanged;
constexpr uint16_t VDM_ClearDecoderMemory = 0x0048;
constexpr uint16_t VDM_GetPingBoxes = 0x004A;
constexpr uint16_t VDM_PingBoxAdded = 0x004B;
constexpr uint16_t VDM_PingBoxChanged = 0x004C;
constexpr uint16_t VDM_DeleteDevice = 0x004E;
constexpr uint16_t VDM_Message0x004E = VDM_DeleteDevice;
constexpr uint16_t VDM_DecoderStatusSample = 0x0051;
constexpr uint16_t VDM_Message0x0051 = VDM_DecoderStatusSample;
constexpr uint16_t VDM_SwitchFirmware = 0x0057;
constexpr uint16_t VDM_CreateQuarnet = 0x0060;
constexpr uint16_t VDM_DecoderWarning = VDM_CreateQuarnet;
constexpr uint16_t VDM_SetDecoderDisplay = 0x0070;
// Carries the decoder id, then the bytes of a picture file.
constexpr uint16_t VDM_DecoderDisplay = 0x0071;
constexpr uint16_t VDM_Message0x0071 = VDM_DecoderDisplay;
constexpr uint16_t VDM_SetDecoderTimebase = 0x0100;

// Passings
constexpr uint16_t VDM_Passings = 0x0050;
// Shares its number with VDM_PassingUpdate, so a handler for one name receives both.
constexpr uint16_t VDM_HistoricalPassings = 0x0052;
constexpr uint16_t VDM_PassingUpdate = VDM_HistoricalPassings;
// Carries pairs of store word and decoder passing id. The word is 0 for a passing without
// transponder and 1 for any other, so passing 500 without a transponder travels as (0, 500).
constexpr uint16_t VDM_RestorePassings = 0x0053;
constexpr uint16_t VDM_LoopSettings = VDM_RestorePassings;
constexpr uint16_t VDM_Message0x0054 = 0x0054;
constexpr uint16_t VDM_TwoWayPassings = 0x0059;
constexpr uint16_t VDM_Message0x005A = 0x005A;
constexpr uint16_t VDM_Message0x005B = 0x005B;
constexpr uint16_t VDM_SinglePassing = 0x005C;
constexpr uint16_t VDM_IncompatibleTransponders = 0x005D;
constexpr uint16_t VDM_Message0x005D = VDM_IncompatibleTransponders;
constexpr uint16_t VDM_LoopTrigger = 0x0139;
constexpr uint16_t VDM_Message0x0141 = 0x0141;
constexpr uint16_t VDM_SimulatedPassing = 0x0142;
constexpr uint16_t VDM_Message0x0143 = 0x0143;
// Here the descriptive name is the alias and the numbered one holds the value, as with
// VDM_CurrentFlag.
constexpr uint16_t VDM_LapTrigger = VDM_Message0x0143;

// Two-way messages
constexpr uint16_t VDM_TwoWayMessageStatus = 0x0090;
constexpr uint16_t VDM_TwoWayMessageRequest = 0x0091;
constexpr uint16_t VDM_ResendRequest = VDM_TwoWayMessageRequest;
constexpr uint16_t VDM_Message0x0112 = 0x0112;
constexpr uint16_t VDM_Message0x0113 = 0x0113;

// Timing appliance
constexpr uint16_t VDM_ApplianceState = 0x0120;
constexpr uint16_t VDM_GetAppliances = 0x0121;
constexpr uint16_t VDM_Message0x0121 = VDM_GetAppliances;
constexpr uint16_t VDM_ApplianceAdded = 0x0122;
constexpr uint16_t VDM_ApplianceChanged = 0x0123;
// The payload is a 64-bit appliance id; whatever follows it is not read.
constexpr uint16_t VDM_ApplianceRemoved = 0x0124;
constexpr uint16_t VDM_ConnectionState = 0x0125;
constexpr uint16_t VDM_Message0x0125 = VDM_ConnectionState;
// The claim byte is 1 to take the master role and 255 otherwise; 255 is the payload's default.
constexpr uint16_t VDM_ConnectAppliance = 0x0126;
constexpr uint16_t VDM_DisconnectAppliance = 0x0127;
constexpr uint16_t VDM_MasterState = 0x0132;
constexpr uint16_t VDM_Message0x0132 = VDM_MasterState;
constexpr uint16_t VDM_SetSportType = 0x0133;
constexpr uint16_t VDM_GetSystemSetupPicture = 0x0135;
constexpr uint16_t VDM_Message0x0135 = VDM_GetSystemSetupPicture;
constexpr uint16_t VDM_SystemSetupPicture = 0x0136;
constexpr uint16_t VDM_Message0x0136 = VDM_SystemSetupPicture;
constexpr uint16_t VDM_OnboardMessage = 0x0137;
constexpr uint16_t VDM_ExportCompetitor = 0x0138;
constexpr uint16_t VDM_Message0x0146 = 0x0146;
constexpr uint16_t VDM_CurrentFlag = VDM_Message0x0146;
constexpr uint16_t VDM_OperatorNotice = 0x0151;
constexpr uint16_t VDM_Message0x0151 = VDM_OperatorNotice;

// Competitors and transponders on the appliance
constexpr uint16_t VDM_ReadCompetitors = 0x0128;
constexpr uint16_t VDM_Message0x0128 = VDM_ReadCompetitors;
// Each competitor in the list is a transponder followed by nineteen texts, in the order of
// ApplianceCompetitor::Text.
constexpr uint16_t VDM_ApplianceCompetitors = 0x0129;
constexpr uint16_t VDM_CompetitorList = VDM_ApplianceCompetitors;
// Follows 0x0129 directly: 0x012A to 0x012F have no name here, nor have 0x013A to 0x013F and
// 0x014A to 0x014F. The payload is a list of pairs of transponder and value.
constexpr uint16_t VDM_WriteTransponders = 0x0130;
constexpr uint16_t VDM_Message0x0130 = VDM_WriteTransponders;
constexpr uint16_t VDM_ReadTransponders = 0x0131;
constexpr uint16_t VDM_Message0x0131 = VDM_ReadTransponders;
constexpr uint16_t VDM_TranspondersWritten = 0x0140;
constexpr uint16_t VDM_Message0x0140 = VDM_TranspondersWritten;

// I/O terminals
constexpr uint16_t VDM_SetIOEvents = 0x0144;
constexpr uint16_t VDM_GetIOEvents = 0x0145;
constexpr uint16_t VDM_GetIOTerminals = 0x0147;
constexpr uint16_t VDM_Message0x0147 = VDM_GetIOTerminals;
constexpr uint16_t VDM_IOTerminalAdded = 0x0148;
constexpr uint16_t VDM_Message0x0148 = VDM_IOTerminalAdded;
constexpr uint16_t VDM_IOTerminalChanged = 0x0149;
constexpr uint16_t VDM_Message0x0149 = VDM_IOTerminalChanged;
constexpr uint16_t VDM_IOTerminalRemoved = 0x0150;
constexpr uint16_t VDM_Message0x0150 = VDM_IOTerminalRemoved;

// Onboard feed reports; module 19 relays the first three to its clients unchanged.
constexpr uint16_t VDM_OnboardReply = 0x0252;
constexpr uint16_t VDM_OnboardStatus = 0x0253;
constexpr uint16_t VDM_GpsPosition = 0x0255;
constexpr uint16_t VDM_OnboardNotLicensed = 0x0260;

// The module's own processing tick.
constexpr uint16_t VDM_ProcessSdk = 0x200B;
constexpr uint16_t VDM_ProcessSdkQueue = VDM_ProcessSdk;

// The protocol word of VDM_Connect.
constexpr uint32_t kProtocolVersion = 0x01000005;

}  // namespace DecoderManagerMessageIds
