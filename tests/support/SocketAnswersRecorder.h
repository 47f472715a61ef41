#pragma once

#include <string>
#include <vector>

#include "net/SocketManager.h"

// A socket manager delegate for tests: the answers in the order they came ("check", "info",
// "info failed", "support", "ranking") and what each carried.
struct SocketAnswersRecorder : SocketManagerDelegate {
    std::vector<std::string> calls;
    int checkResult = 99;
    bool checkNickNull = false;
    std::string checkNick;
    std::vector<AvatarResInfo> infos;
    std::string supportNick;
    int supportType = -1;

    void OnRecvSystemResCheckFriendID(int result, const char* nickName) override {
        calls.push_back("check");
        checkResult = result;
        checkNickNull = nickName == nullptr;
        checkNick = nickName ? nickName : "";
    }
    void OnRecvAvatarResInfo(const std::vector<AvatarResInfo>* records) override {
        if (records == nullptr) {
            calls.push_back("info failed");
            return;
        }
        calls.push_back("info");
        infos = *records;
    }
    void OnRecvGameResSupport(const char* nickName, int avatarType) override {
        calls.push_back("support");
        supportNick = nickName ? nickName : "";
        supportType = avatarType;
    }
    void OnRecvScoreResRanking() override { calls.push_back("ranking"); }
};
