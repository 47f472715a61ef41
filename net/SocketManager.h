#pragma once

#include "net/SocketManagerBase.h"

class CSettings;

// This game's socket manager: the common requests plus support.
class SocketManager : public SocketManagerBase {
public:
    // With one reference owned by the caller; its frame update is registered with the engine
    // scheduler, which keeps it alive until it has nothing left to do once the caller released it.
    static SocketManager* create(CSettings* record);

    // Up to three supporters, and the asked-for friend's avatar (friendID may be null).
    void ReqSupport(SocketManagerDelegate* delegate, const char* friendID);
    // Sends the item this player lends (online only), queued behind the request in hand.
    void SetSupportItem(int item);

protected:
    explicit SocketManager(CSettings* record) : SocketManagerBase(record) {}
    void OnRecvGame(unsigned char* packet, long length, int type) override;
    void OnRecvGameResSupport(unsigned char* packet, long length);
};
