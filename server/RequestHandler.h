#pragma once

#include <cstddef>
#include <vector>

#include "server/AccountStore.h"

// What the server does with one request packet. Pure protocol logic over the store: no sockets.
class RequestHandler {
public:
    explicit RequestHandler(AccountStore& store) : store_(store) {}

    enum class Outcome {
        Answer,     // reply holds the answer packet to send before closing
        NoAnswer,   // a one-way request (applied or, when invalid, ignored): just close
        Malformed,  // not a request this server takes: close without answering
    };
    Outcome Handle(const unsigned char* packet, size_t length, std::vector<unsigned char>& reply);

    // Value rules of the stored profile.
    static bool IsValidNickname(const char* text);  // valid UTF-8, at most 8 characters
    static bool IsValidAvatarType(int type) { return type >= 0 && type <= 104; }
    static bool IsValidSupportItem(int item) { return item >= 0 && item <= 4; }
    static bool IsValidScore(int score) { return score >= 0 && score <= 999999; }

    static constexpr int kRankingTop = 3;
    static constexpr int kRankingAround = 10;
    static constexpr int kSupportRecords = 3;
    // The most friend IDs one AvatarReqInfo may name: the client asks for its ranking friends (at
    // most 7) and itself. Longer lists are refused, which also bounds the answer's size.
    static constexpr size_t kMaxInfoIDs = 8;

private:
    AccountStore& store_;
};
