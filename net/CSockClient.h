#pragma once

#include <memory>

#include "engine/core/Ref.h"
#include "net/CEncryptDataUtil.h"
#include "net/CSockClientBase.h"
#include "net/CSockClientDelegate.h"
#include "net/Crc32.h"
#include "net/FrameCodec.h"

// A game-server connection that speaks frames: Send wraps a packet in a frame, received bytes are
// cut into frames, checked, unscrambled and handed to the delegate. One client, one connection.
class CSockClient : public engine::Ref, public CSockClientBase {
public:
    // With one reference owned by the caller (not autoreleased), the receive thread running.
    static CSockClient* create(CSockClientDelegate* delegate);
    ~CSockClient() override;

    using CSockClientBase::Create;
    void Create(CSockClientDelegate* delegate);
    void Destroy() override;
    // Frames and queues length packet bytes; the caller's buffer is not changed.
    void Send(const unsigned char* data, int length) override;
    void OnDisconnect() override;
    bool Recv(const unsigned char* data, int length) override;

    // For tests: the idle limit, in receive passes, of clients created from now on.
    static void SetIdlePassLimit(int passes);

private:
    CSockClient();

    std::unique_ptr<Crc32> crc_;
    std::unique_ptr<CEncryptDataUtil> scrambler_;
    std::unique_ptr<netframe::Reassembler> reassembler_;  // receive thread only
    CSockClientDelegate* delegate_ = nullptr;
};
