/*
 * Owns at most one client and numbers the connections, passing the client's reports to the owner
 * with the current number.
 */
#include "net/SocketManagerImpl.h"

#include "net/SocketManagerBase.h"

SocketManagerImpl* SocketManagerImpl::create(SocketManagerBase* owner) {
    return new SocketManagerImpl(owner);
}

SocketManagerImpl::~SocketManagerImpl() {
    ReleaseClient();
}

void SocketManagerImpl::ReleaseClient() {
    if (client_ != nullptr) {
        client_->Disconnect();
        client_->release();  // joins the receive thread
        client_ = nullptr;
        // Raised after the join, so whatever the old thread posted carries a number that no longer
        // matches.
        ++generation_;
    }
}

void SocketManagerImpl::Connect(const char* host, int port) {
    ReleaseClient();
    // Raised before the client exists, so its first report already has the new number.
    ++generation_;
    client_ = CSockClient::create(this);
    client_->Connect(host, port);
}

void SocketManagerImpl::Disconnect() {
    ReleaseClient();
}

void SocketManagerImpl::Send(const unsigned char* data, int length) {
    // Without a connection the data is dropped.
    if (client_ != nullptr) {
        client_->Send(data, length);
    }
}

void SocketManagerImpl::OnDisconnect() {
    owner_->PostDisconnect(generation_.load());
}

void SocketManagerImpl::OnRecv(unsigned char* data, long length) {
    owner_->PostPacket(generation_.load(), data, length);
}
