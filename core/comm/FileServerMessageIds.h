#pragma once

#include <cstdint>

// Message ids of the file server, module 1. Every request starts with the client's request
// number and every reply carries it back first.
namespace FileServerMessageIds {

constexpr uint16_t FS_ListFiles = 0x0010;
constexpr uint16_t FS_GetFile = 0x0012;
constexpr uint16_t FS_PutFile = 0x0013;
constexpr uint16_t FS_DeleteFile = 0x0015;

}  // namespace FileServerMessageIds
