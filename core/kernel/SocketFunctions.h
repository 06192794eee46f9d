#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>

class CFileHandle;

// Helpers over POSIX sockets shared by the kernel's network services and the TCP feed
// transports. Sockets are polled, never selected; sends never raise SIGPIPE. Any thread may
// call them.

// Shuts the socket down in both directions, reads and drops what the peer still had in flight
// (so that the close is not turned into a reset), closes it and leaves the handle invalid.
void CloseSocketGracefully(CFileHandle& socket);

// Ends a listening service: wakes its accept thread's poll by shutting the listening socket
// down (the thread then sees that the service no longer runs), joins it and closes the socket.
void StopAcceptThread(CFileHandle& listenSocket, std::thread& acceptThread);

// Raises this process's limit of open files to the highest the system allows it (the soft
// limit to the hard limit), so that thousands of clients can be held. Returns the limit in
// force afterwards.
uint64_t RaiseOpenFileLimit();

// Makes a non-blocking IPv4 stream socket for a listening service into `socket`. A stopped
// service starts again on its port while connections of the earlier run wait out their closing
// time; a port that another socket listens on is still refused. False when no socket was made.
bool OpenListenSocket(CFileHandle& socket);

// Binds the socket to the port on every interface (0 picks a free port) and reads the bound
// port back. False with errno set when either fails.
bool BindToAnyAddress(int fd, uint16_t port, uint16_t& boundPort);

bool SetBlocking(int fd, bool blocking);
// Makes blocking reads and writes on the socket give up with EAGAIN after the time-out.
void SetSocketTimeouts(int fd, std::chrono::milliseconds timeout);

// Polls one descriptor for the events; the poll result (1 ready, 0 time-out, -1 failure) with
// the returned events in `revents`. An interrupted poll is repeated with the full time-out.
int PollSocket(int fd, short events, int timeoutMs, short& revents);

// Sends or receives exactly `size` bytes on a non-blocking socket before the deadline. False
// when the deadline passes, the connection ends or fails, or `cancel` becomes true (checked at
// least every `tick`).
bool SendBefore(int fd, const uint8_t* data, size_t size,
                std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds tick,
                const std::atomic<bool>& cancel);
// `received`, when given, counts the bytes taken, also when the result is false.
bool ReceiveBefore(int fd, uint8_t* data, size_t size,
                   std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds tick,
                   const std::atomic<bool>& cancel, size_t* received = nullptr);

// Connects a non-blocking socket to an IPv4 address and port (network byte order address, host
// order port) before the deadline, under the same rules. On failure errno tells why: ETIMEDOUT
// when the deadline passed, else the connection's own error (ECONNREFUSED ...).
bool ConnectBefore(int fd, uint32_t address, uint16_t port,
                   std::chrono::steady_clock::time_point deadline, std::chrono::milliseconds tick,
                   const std::atomic<bool>& cancel);
