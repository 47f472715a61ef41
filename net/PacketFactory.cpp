/*
 * Turns received bytes into message objects in two steps. ParsePacket reads the packet once as a
 * plain CPacketBase to learn its command and type, NewPacket picks the class for that pair, and
 * the chosen object then reads the same bytes again from the start. A null from either step ends
 * the parse, so a caller gets a filled object or nothing.
 */
#include "net/PacketFactory.h"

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

// Type numbers have meaning only within their command: type 4 is an account request under System
// but a support item under Avatar. The inner switches return on each path, which is why the outer
// cases have no break; a case added here must return too, or control runs into the next command.
std::unique_ptr<CPacketBase> NewPacket(uint32_t command, uint32_t type) {
    switch (command) {
        case PacketCommandSystem:
            switch (type) {
                case 1:
                    return std::make_unique<CPacketBase>(PacketCommandSystem, 1);
                case 4:
                    return std::make_unique<CPacketSystemReqMakeAccount>();
                case 5:
                    return std::make_unique<CPacketSystemResMakeAccount>();
                case 6:
                    return std::make_unique<CPacketSystemReqCheckFriendID>();
                case 7:
                    return std::make_unique<CPacketSystemResCheckFriendID>();
                case 8:
                    return std::make_unique<CPacketSystemSendAppIconClick>();
                default:
                    // System types 2 and 3 also end here, since the cases go from 1 to 4.
                    return nullptr;
            }
        case PacketCommandAvatar:
            switch (type) {
                case 1:
                    return std::make_unique<CPacketAvatarSetAvatarInfo>();
                case 2:
                    return std::make_unique<CPacketAvatarReqInfo>();
                case 3:
                    return std::make_unique<CPacketAvatarResInfo>();
                case 4:
                    return std::make_unique<CPacketAvatarSetSupportItem>();
                default:
                    return nullptr;
            }
        case PacketCommandScore:
            switch (type) {
                case 1:
                    return std::make_unique<CPacketScoreSendScore>();
                case 2:
                    return std::make_unique<CPacketScoreReqRanking>();
                case 3:
                    return std::make_unique<CPacketScoreResRanking>();
                default:
                    return nullptr;
            }
        case PacketCommandGame:
            switch (type) {
                case 1:
                    return std::make_unique<CPacketGameReqSupport>();
                case 2:
                    return std::make_unique<CPacketGameResSupport>();
                default:
                    return nullptr;
            }
        default:
            return nullptr;
    }
}

std::unique_ptr<CPacketBase> ParsePacket(const unsigned char* packet, size_t length) {
    CPacketBase header;
    if (!header.SetPacket(packet, length)) {
        return nullptr;
    }
    std::unique_ptr<CPacketBase> p = NewPacket(header.GetCommand(), header.GetPacketType());
    // Example: a header of Score and 3 gives a CPacketScoreResRanking, which then reads the whole
    // packet. If that read fails, the half-filled object is destroyed on return.
    if (!p || !p->SetPacket(packet, length)) {
        return nullptr;
    }
    return p;
}
