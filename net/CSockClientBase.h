#pragma once

class CSockClientImpl;

// Owns one CSockClientImpl and forwards to it; subclasses give meaning to the bytes.
class CSockClientBase {
public:
    CSockClientBase();
    virtual ~CSockClientBase();
    CSockClientBase(const CSockClientBase&) = delete;
    CSockClientBase& operator=(const CSockClientBase&) = delete;

    // Starts the receive thread (returns once its socket is made).
    virtual void Create();
    // Stops and joins the receive thread and frees the implementation; safe to call twice.
    virtual void Destroy();
    virtual void Disconnect();
    // On the receive thread: the connection ended (peer closed, idle limit, broken stream).
    virtual void OnDisconnect() = 0;
    virtual void Send(const unsigned char* data, int length);
    // On the receive thread, under the client lock: bytes read. False ends the connection.
    virtual bool Recv(const unsigned char* data, int length) = 0;

    void Connect(const char* host, int port);

private:
    CSockClientImpl* impl_;
};
