#pragma once

#include "engine/core/Ref.h"
#include "net/CPacketBase.h"

class SocketManagerDelegate;

// One queued request: its packet (owned until taken out) and who waits for the answer.
class PacketQueInfo : public engine::Ref {
public:
    // Takes the packet; delegate may be null.
    static PacketQueInfo* create(CPacketBase* packet, SocketManagerDelegate* delegate);
    ~PacketQueInfo() override { delete packet_; }

    CPacketBase* GetPacket() const { return packet_; }
    // Gives up the packet to the caller.
    CPacketBase* TakePacket() {
        CPacketBase* p = packet_;
        packet_ = nullptr;
        return p;
    }
    SocketManagerDelegate* GetDelegate() const { return delegate_; }

private:
    PacketQueInfo(CPacketBase* packet, SocketManagerDelegate* delegate)
        : packet_(packet), delegate_(delegate) {}

    CPacketBase* packet_;
    SocketManagerDelegate* delegate_;
};
