#pragma once

#include "core/foundation/FileHandle.h"
#include "core/kernel/LinkNotification.h"
#include "core/kernel/LinkSettings.h"
#include "core/kernel/PeerDescription.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CLogItem;
class CMessage;
class CSocketPair;
class RecordingQueue;

// Helpers for tests of kernel links over the loopback interface.

constexpr uint32_t kPackageWord = 0x04010000;
constexpr uint32_t kLoopback = 0x0100007F;  // 127.0.0.1, network byte order
// The time-out of the helpers' waits: 10 s, scaled by TRAMOX_TEST_TIME_SCALE.
std::chrono::milliseconds WaitLimit();

// Settings of one test process: short ticks (20 ms), so that keep-alives go out after 100 ms and
// a silent link drops after 600 ms.
LinkSettings TestSettings(uint32_t processId, int64_t computerId, const char* hostName,
                          int32_t processKind = 3);

// A listening socket on 127.0.0.1 and a free port.
CFileHandle ListenOnLoopback(uint16_t& port);
// A client socket connected to 127.0.0.1 on the port (blocking).
CFileHandle ConnectToLoopback(uint16_t port);
// Connections the system holds for the listening TCP socket on the port until they are
// accepted; -1 when no socket listens on the port.
long WaitingToBeAccepted(uint16_t port);
// The next connection on the listening socket, or an invalid handle after the time-out.
CFileHandle AcceptWithin(int listenFd, std::chrono::milliseconds timeout = WaitLimit());

// Exactly `size` bytes, or false on time-out or end of the connection.
bool ReadBytes(int fd, uint8_t* data, size_t size, std::chrono::milliseconds timeout = WaitLimit());
std::vector<uint8_t> ReadBytes(int fd, size_t size, std::chrono::milliseconds timeout = WaitLimit());
void WriteBytes(int fd, const std::vector<uint8_t>& bytes);
// True when the peer closed the connection (a read returns 0 or fails) within the time-out.
bool SeesEndOfConnection(int fd, std::chrono::milliseconds timeout = WaitLimit());

// Reads one frame from a raw socket: the message with its payload, or null.
std::unique_ptr<CMessage> ReadFrameFrom(int fd, std::chrono::milliseconds timeout = WaitLimit());
// The frame of the message: header and payload.
std::vector<uint8_t> FrameOf(const CMessage& message);

LinkNotification ReadNotification(CMessage& message);

// The next log item of the category that the link wrote to the kernel (items of other
// categories before it are dropped); false when none came.
bool WaitForLog(RecordingQueue& kernel, const char* category, CLogItem& item);
// The text a link's log line has for a peer: "<text> <kind> [<host>, <address>, 0x<socket>]".
std::string LinkLogText(const char* text, const char* kind, const char* host, uint32_t socket);

// The accepting side's pair for a connection the listener announced with message 0x1001.
std::unique_ptr<CSocketPair> AttachAnnounced(CMessage& announcement, const LinkSettings& settings,
                                             CZelMessageQueue* kernel);
