#pragma once

#include <cstdint>

// The kernel's own message vocabulary: messages to and from module 0 (the kernel of a process),
// between kernels, and between the kernel and its containers and services.
namespace KernelMessageId {

constexpr uint16_t kTopology = 0x0001;       // a container asks; the kernel answers
constexpr uint16_t kModuleState = 0x0002;    // a module of some process started or stopped
constexpr uint16_t kModuleStarted = 0x0003;  // the kernel confirms a container's start
constexpr uint16_t kModuleReady = 0x0004;    // a module finished its start
constexpr uint16_t kMayStop = 0x0006;        // the shutdown's question, and the answer
constexpr uint16_t kSetTimer = 0x0030;
constexpr uint16_t kTimerTick = 0x0031;
constexpr uint16_t kHotKeySubscribe = 0x0032;
constexpr uint16_t kHotKey = 0x0033;
constexpr uint16_t kRequest34 = 0x0034;
constexpr uint16_t kSearch = 0x0036;
constexpr uint16_t kKernelFound = 0x0037;
constexpr uint16_t kLogRequest = 0x0039;  // and its answer, the log items
constexpr uint16_t kLogItem = 0x003A;
constexpr uint16_t kRelayedLogItem = 0x003B;
constexpr uint16_t kErrorReport = 0x003C;
constexpr uint16_t kKeepAlive = 0x1000;
constexpr uint16_t kNewConnection = 0x1001;
constexpr uint16_t kOpenConnection = 0x1002;
constexpr uint16_t kLinkUp = 0x1003;
constexpr uint16_t kConnectionFailed = 0x1004;
constexpr uint16_t kLinkDown = 0x1005;
constexpr uint16_t kCloseConnection = 0x1006;  // also a link that failed or went silent
constexpr uint16_t kCloseAll = 0x1007;
constexpr uint16_t kStopListening = 0x1008;
constexpr uint16_t kLinkOpened = 0x1009;
constexpr uint16_t kLinkFailed = 0x100A;
constexpr uint16_t kShutdown = 0x1010;
constexpr uint16_t kPeerDescription = 0x1011;
constexpr uint16_t kStartAll = 0x1012;
constexpr uint16_t kStartModule = 0x1013;
constexpr uint16_t kStopModule = 0x1014;
constexpr uint16_t kRemoteModuleState = 0x1015;
constexpr uint16_t kOwnModuleState = 0x1016;
constexpr uint16_t kSelectLanguage = 0x101B;
constexpr uint16_t kRemotePassword = 0x101C;
constexpr uint16_t kRelayToModules = 0x101D;
constexpr uint16_t kRelayToProcesses = 0x101E;
constexpr uint16_t kShutdownServers = 0x1020;
constexpr uint16_t kKtxConnection = 0x1022;
constexpr uint16_t kStopAll = 0x102A;
// A link's mark behind the messages it handed to the kernel thread (payload: the link id); made
// inside the process, never accepted from a link.
constexpr uint16_t kLinkMark = 0x1FFE;

}  // namespace KernelMessageId
