/*
 * Turns one request packet into reads or changes of the account store and, where the request has
 * an answer, into a reply packet. The bytes are parsed, the command and packet type together
 * select a case, and that case looks up the IDs, checks the values and calls the store. Nothing is
 * remembered between calls except in the store. One-way requests give the same outcome whether
 * they were applied or ignored, so the caller learns how to end the exchange but not whether
 * anything changed.
 */
#include "server/RequestHandler.h"

#include <string>

#include "net/CPacketAvatarReqInfo.h"
#include "net/CPacketAvatarResInfo.h"
#include "net/CPacketAvatarSetAvatarInfo.h"
#include "net/CPacketAvatarSetSupportItem.h"
#include "net/CPacketGameReqSupport.h"
#include "net/CPacketGameResSupport.h"
#include "net/CPacketScoreReqRanking.h"
#include "net/CPacketScoreResRanking.h"
#include "net/CPacketScoreSendScore.h"
#include "net/CPacketSystemReqCheckFriendID.h"
#include "net/CPacketSystemReqMakeAccount.h"
#include "net/CPacketSystemResCheckFriendID.h"
#include "net/CPacketSystemResMakeAccount.h"
#include "net/CPacketSystemSendAppIconClick.h"
#include "net/PacketFactory.h"

namespace {

// Copies the bytes because p is a local of the calling case and is gone once that case returns.
// Callers run Create first, so the packet is complete when it is copied.
void Take(const CPacketBase& p, std::vector<unsigned char>& reply) {
    reply.assign(p.GetData(), p.GetData() + p.GetDataSize());
}

// Building a std::string from a null pointer is undefined, so an absent field is looked up as an
// empty string instead.
std::string Str(const char* s) {
    return s != nullptr ? s : "";
}

}  // namespace

// Decodes one code point per round: the lead byte gives the length and the top bits, and each
// continuation byte adds six bits. For C3 A9 the lead leaves 3, and 3 << 6 | 0x29 gives 0xE9, one
// character from two bytes. An empty string passes; null does not.
bool RequestHandler::IsValidNickname(const char* text) {
    if (text == nullptr) {
        return false;
    }
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    int characters = 0;
    while (*p != 0) {
        uint32_t cp = 0;
        int extra = 0;
        if (*p < 0x80) {
            cp = *p;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            extra = 2;
        } else if ((*p & 0xF8) == 0xF0) {
            cp = *p & 0x07;
            extra = 3;
        } else {
            // Bytes 0x80 to 0xBF only continue a character, and 0xF8 and above have no place in
            // UTF-8, so neither can start one.
            return false;
        }
        ++p;
        for (int i = 0; i < extra; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) {
                return false;  // also stops at the terminating zero
            }
            cp = cp << 6 | (*p & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static const uint32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        // extra picks the smallest value that needs that many continuation bytes. C0 80 decodes to
        // 0 with extra 1, which is below 0x80, so it is refused.
        if (cp < kMin[extra] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
            return false;
        }
        // Code points are counted, not bytes: a name that passes can take up to 32 bytes, and a
        // combining mark uses up one of the eight.
        if (++characters > 8) {
            return false;
        }
    }
    return true;
}

RequestHandler::Outcome RequestHandler::Handle(const unsigned char* packet, size_t length,
                                               std::vector<unsigned char>& reply) {
    // Cleared before parsing, so reply holds bytes only when the outcome is Answer.
    reply.clear();
    const std::unique_ptr<CPacketBase> request = ParsePacket(packet, length);
    if (!request) {
        return Outcome::Malformed;
    }
    // The command fills the upper half and the packet type the lower, so one switch covers both.
    // The casts in the cases are unchecked: each must name the class that ParsePacket builds for
    // that pair.
    const uint32_t kind = request->GetCommand() << 16 | request->GetPacketType();
    switch (kind) {
        case PacketCommandSystem << 16 | 4: {
            const auto& req = static_cast<const CPacketSystemReqMakeAccount&>(*request);
            const auto account = store_.CreateAccount(req.GetOSType());
            if (!account) {
                return Outcome::NoAnswer;  // the client's idle limit or close tells it
            }
            CPacketSystemResMakeAccount res;
            res.Create(account->accountID.c_str(), account->friendID.c_str());
            Take(res, reply);
            return Outcome::Answer;
        }
        case PacketCommandSystem << 16 | 6: {
            const auto& req = static_cast<const CPacketSystemReqCheckFriendID&>(*request);
            const auto found = store_.FindByFriendID(Str(req.GetFriendID()));
            CPacketSystemResCheckFriendID res;
            // An answer goes out either way: 1 with the nickname when the friend ID exists, 0 with
            // an empty name when it does not.
            res.Create(found ? 1 : 0, found ? found->nickName.c_str() : "");
            Take(res, reply);
            return Outcome::Answer;
        }
        case PacketCommandSystem << 16 | 8: {
            const auto& req = static_cast<const CPacketSystemSendAppIconClick&>(*request);
            if (req.GetScreenType() >= 0 && req.GetScreenType() <= 2 && req.GetAppNo() >= 0) {
                store_.RecordAppIconClick(req.GetScreenType(), req.GetAppNo(), req.GetOSType());
            }
            return Outcome::NoAnswer;
        }
        case PacketCommandAvatar << 16 | 1: {
            const auto& req = static_cast<const CPacketAvatarSetAvatarInfo&>(*request);
            const auto row = store_.FindAccount(Str(req.GetAccountID()));
            // The row is tested first because it is dereferenced below, and IsValidNickname
            // refuses null, so SetAvatar gets neither a missing row nor a null name.
            if (row && IsValidNickname(req.GetNickname()) && IsValidAvatarType(req.GetType())) {
                store_.SetAvatar(*row, req.GetNickname(), req.GetType());
            }
            return Outcome::NoAnswer;
        }
        case PacketCommandAvatar << 16 | 2: {
            const auto& req = static_cast<const CPacketAvatarReqInfo&>(*request);
            // Checked before the first lookup, so an overlong list costs no store reads.
            if (req.GetFriendID().size() > kMaxInfoIDs) {
                return Outcome::Malformed;
            }
            CPacketAvatarResInfo res;
            for (const std::string& id : req.GetFriendID()) {
                // Unknown IDs are left out rather than sent as blank entries: three IDs with one
                // unknown give two entries. A player without a score is sent as 0.
                if (const auto p = store_.FindByFriendID(id)) {
                    res.AddInfo(p->friendID.c_str(), p->nickName.c_str(), p->avatarType,
                                p->bestScore.value_or(0));
                }
            }
            res.Create();
            Take(res, reply);
            return Outcome::Answer;
        }
        case PacketCommandAvatar << 16 | 4: {
            const auto& req = static_cast<const CPacketAvatarSetSupportItem&>(*request);
            const auto row = store_.FindAccount(Str(req.GetAccountID()));
            if (row && IsValidSupportItem(req.GetSupportItem())) {
                store_.SetSupportItem(*row, req.GetSupportItem());
            }
            return Outcome::NoAnswer;
        }
        case PacketCommandScore << 16 | 1: {
            const auto& req = static_cast<const CPacketScoreSendScore&>(*request);
            const auto row = store_.FindAccount(Str(req.GetAccountID()));
            if (row && IsValidScore(req.GetScore())) {
                store_.SubmitScore(*row, req.GetScore());
            }
            return Outcome::NoAnswer;
        }
        case PacketCommandScore << 16 | 2: {
            const auto& req = static_cast<const CPacketScoreReqRanking&>(*request);
            const auto row = store_.FindAccount(Str(req.GetAccountID()));
            CPacketScoreResRanking res;
            // row goes in as an optional, so an account that is not found still leads to an
            // answer. Each entry carries its own rank.
            for (const auto& e : store_.Ranking(row, kRankingTop, kRankingAround)) {
                res.AddInfo(e.profile.friendID.c_str(), e.profile.nickName.c_str(),
                            e.profile.avatarType, e.profile.bestScore.value_or(0), e.rank);
            }
            res.Create();
            Take(res, reply);
            return Outcome::Answer;
        }
        case PacketCommandGame << 16 | 1: {
            const auto& req = static_cast<const CPacketGameReqSupport&>(*request);
            const auto row = store_.FindAccount(Str(req.GetAccountID()));
            const auto asked = store_.FindByFriendID(Str(req.GetFriendID()));
            CPacketGameResSupport res;
            // A sender that is not found is passed as row ID 0. The candidates do not depend on
            // whether the friend asked for was found.
            for (const auto& p : store_.SupportCandidates(row.value_or(0), kSupportRecords)) {
                res.AddInfo(p.friendID.c_str(), p.nickName.c_str(), p.avatarType,
                            p.bestScore.value_or(0), p.supportItem);
            }
            // A friend that is not found gives an empty name and avatar type 0, and the candidates
            // are still sent.
            res.Create(asked ? asked->nickName.c_str() : "", asked ? asked->avatarType : 0);
            Take(res, reply);
            return Outcome::Answer;
        }
        default:
            // Answers and the greeting are not requests.
            return Outcome::Malformed;
    }
}
