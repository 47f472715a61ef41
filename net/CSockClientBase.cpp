/*
 * Passes calls on to the implementation while it exists; after Destroy the pointer is null and
 * they do nothing.
 */
#include "net/CSockClientBase.h"

#include "net/CSockClientImpl.h"

CSockClientBase::CSockClientBase() : impl_(new CSockClientImpl) {}

CSockClientBase::~CSockClientBase() {
    CSockClientBase::Destroy();
}

void CSockClientBase::Create() {
    if (impl_ != nullptr) {
        impl_->Create(this);
    }
}

void CSockClientBase::Destroy() {
    delete impl_;
    // Cleared only after the delete has joined the thread, so a Disconnect made in its last
    // callback still gets through.
    impl_ = nullptr;
}

void CSockClientBase::Disconnect() {
    if (impl_ != nullptr) {
        impl_->Disconnect();
    }
}

void CSockClientBase::Send(const unsigned char* data, int length) {
    if (impl_ != nullptr) {
        impl_->Send(data, length);
    }
}

void CSockClientBase::Connect(const char* host, int port) {
    if (impl_ != nullptr) {
        impl_->Connect(host, port);
    }
}
