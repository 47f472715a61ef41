#pragma once

// What a CSockClient tells its user; both calls arrive on the client's receive thread.
class CSockClientDelegate {
public:
    virtual ~CSockClientDelegate() = default;
    // The connection ended; at most once per client.
    virtual void OnDisconnect() = 0;
    // One complete, verified, unscrambled packet, valid during the call. Runs under the client
    // lock: do not call Send, Connect or Disconnect on the same client from here.
    virtual void OnRecv(unsigned char* data, long length) = 0;
};
