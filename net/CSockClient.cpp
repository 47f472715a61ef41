/*
 * Turns packets into frames on the way out and received bytes into packets on the way in. Send
 * only builds and queues a frame; Recv and OnDisconnect run on the receive thread and end in the
 * delegate.
 */
#include "net/CSockClient.h"

#include <cstdlib>

#include "net/CSockClientImpl.h"

namespace {
// A byte from the process's 48-bit generator (seeded at start-up), as the wire's random fields.
unsigned char RandomByte() {
    // lrand48 yields 31 bits, so the shift keeps the top 8: 0 to 255.
    return static_cast<unsigned char>(lrand48() >> 23);
}
}  // namespace

CSockClient* CSockClient::create(CSockClientDelegate* delegate) {
    CSockClient* client = new CSockClient();
    client->Create(delegate);
    return client;
}

// The reassembler keeps references to the other two, so they are declared, and thus built, before
// it and destroyed after it.
CSockClient::CSockClient()
    : crc_(std::make_unique<Crc32>()),
      scrambler_(std::make_unique<CEncryptDataUtil>()),
      reassembler_(std::make_unique<netframe::Reassembler>(*crc_, *scrambler_)) {}

CSockClient::~CSockClient() {
    // Must happen here, not just in the base destructor: until the join, the receive thread may
    // call Recv or OnDisconnect, which need this class's part of the object.
    CSockClient::Destroy();
}

void CSockClient::Create(CSockClientDelegate* delegate) {
    // Set before the thread starts, since that thread reads it.
    delegate_ = delegate;
    CSockClientBase::Create();
}

void CSockClient::Destroy() {
    // Joins the receive thread first: it uses the members below until then.
    CSockClientBase::Destroy();
}

void CSockClient::SetIdlePassLimit(int passes) {
    CSockClientImpl::SetIdlePassLimit(passes);
}

void CSockClient::Send(const unsigned char* data, int length) {
    if (data == nullptr || length <= 0) {
        return;
    }
    const unsigned char filler[3] = {RandomByte(), RandomByte(), RandomByte()};
    const unsigned char key = RandomByte();
    const std::vector<unsigned char> frame =
        netframe::Encode(data, length, key, filler, *crc_, *scrambler_);
    CSockClientBase::Send(frame.data(), static_cast<int>(frame.size()));
}

void CSockClient::OnDisconnect() {
    if (delegate_ != nullptr) {
        delegate_->OnDisconnect();
    }
    Disconnect();
}

bool CSockClient::Recv(const unsigned char* data, int length) {
    const auto result = reassembler_->Feed(data, static_cast<size_t>(length),
                                           [this](bool crcOk, unsigned char* payload, int size) {
                                               if (crcOk && delegate_ != nullptr) {
                                                   delegate_->OnRecv(payload, size);
                                               }
                                           });
    // False just for an impossible length; a packet with a wrong CRC is dropped and the connection
    // goes on.
    return result == netframe::Reassembler::Result::Ok;
}
