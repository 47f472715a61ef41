/*
 * Builds queue entries on the heap; the caller must release them.
 */
#include "net/PacketQueInfo.h"

PacketQueInfo* PacketQueInfo::create(CPacketBase* packet, SocketManagerDelegate* delegate) {
    return new PacketQueInfo(packet, delegate);
}
