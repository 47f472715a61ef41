#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "net/CPacketBase.h"

// The message class for a command and type; null for a pair the protocol does not define
// (the greeting System/AcceptConnect has no class of its own and gives a plain CPacketBase).
std::unique_ptr<CPacketBase> NewPacket(uint32_t command, uint32_t type);

// Parses one received packet into its message class. Null when the packet is shorter than its
// header, names no known message, or a field runs past its end.
std::unique_ptr<CPacketBase> ParsePacket(const unsigned char* packet, size_t length);
