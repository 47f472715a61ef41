/*
 * Checks the ad settings reader and the app list reader against a second reading of the same
 * property list. Both targets have Document turn the input into a parsed tree, from raw text or
 * from a document built field by field, and leave when there is no dictionary to read. The tree
 * then goes to the reader, whose result must match what the plain rules here work out from that
 * tree, refusals included. Fields are drawn from one FuzzInput in sequence, so changing the order
 * of the reads changes what a corpus file means.
 */
#include "fuzz/promo/PromoFuzzBodies.h"

#include <climits>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/services/PlistReader.h"
#include "engine/services/PlistValue.h"
#include "fuzz/FuzzInput.h"
#include "promo/AdSettingFile.h"
#include "promo/AppListFile.h"

namespace {

// The leaves, stated independently: leading decimal digits after an optional sign, held at int's
// ends; a flag is false for "", "0" and "false".
long long Number(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Digits past this point are consumed but not added. A value that has reached 2^40 is
        // already outside int, so the clamp below gives the same result without long long
        // overflowing: twenty nines stop at 9999999999999 and come out as INT_MAX. A text with no
        // digits gives 0.
        if (value < 1LL << 40) {
            value = value * 10 + (text[i] - '0');
        }
    }
    value = negative ? -value : value;
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value;
}
bool Flag(const std::string& text) {
    return !(text.empty() || text == "0" || text == "false");
}

std::string Escaped(const std::string& text) {
    // Control bytes and bytes from 0x7F up are dropped, not escaped, because Document requires a
    // built text to parse.
    std::string out;
    for (const char c : text) {
        if (c == '<') {
            out += "&lt;";
        } else if (c == '&') {
            out += "&amp;";
        } else if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7F) {
            out += c;
        }
    }
    return out;
}

// A leaf from the input: an integer (sometimes huge), or a short text.
std::string Leaf(FuzzInput& in) {
    switch (in.Byte() % 4) {
        case 0:
            return "<integer>" + std::to_string(in.Int()) + "</integer>";
        case 1:
            // Widened before multiplying, so the product can pass int's ends without overflow and
            // reach the clamp in Number.
            return "<integer>" + std::to_string(int64_t(in.Int()) * int64_t(in.Int())) +
                   "</integer>";
        case 2:
            return in.Byte() % 2 ? "<true/>" : "<false/>";
        default:
            return "<string>" + Escaped(in.Text()) + "</string>";
    }
}

// A document of dictionaries under the given array keys, built from fields.
std::string BuildDocument(FuzzInput& in, const std::vector<std::string>& arrays,
                          const std::vector<std::string>& entryKeys,
                          const std::vector<std::string>& topKeys) {
    std::string doc = "<plist><dict>";
    for (const std::string& array : arrays) {
        // About one array in four is left out, which covers the missing key.
        if (in.Byte() % 4 == 0) {
            continue;
        }
        // Mostly a few entries, sometimes past the bound.
        const int count = in.Byte() % 2 ? in.Byte() % 8 : in.Byte() + in.Byte();
        doc += "<key>" + array + "</key><array>";
        // The count is an upper limit of 7 or 510: entries stop when the input runs out, so an
        // array may end up short or empty.
        for (int i = 0; i < count && !in.empty(); ++i) {
            doc += "<dict>";
            const uint8_t present = in.Byte();
            for (size_t k = 0; k < entryKeys.size(); ++k) {
                // Bit k of the byte decides whether entryKeys[k] is written, so a present of 5
                // under the ad keys gives "enable" and "func" only. A byte has room for eight
                // keys; a longer list would need a wider mask.
                if (present & (1u << k)) {
                    doc += "<key>" + entryKeys[k] + "</key>" + Leaf(in);
                }
            }
            doc += "</dict>";
        }
        doc += "</array>";
    }
    for (const std::string& key : topKeys) {
        if (in.Byte() % 2) {
            doc += "<key>" + key + "</key>" + Leaf(in);
        }
    }
    return doc + "</dict></plist>";
}

std::optional<engine::PlistValue> Document(const uint8_t* data, size_t size,
                                           const std::vector<std::string>& arrays,
                                           const std::vector<std::string>& entryKeys,
                                           const std::vector<std::string>& topKeys) {
    FuzzInput in(data, size);
    const bool built = in.Byte() % 2 == 1;
    const std::string text = built ? BuildDocument(in, arrays, entryKeys, topKeys) : in.Rest();
    std::optional<engine::PlistValue> root = engine::PlistReader::parse(text);
    if (built) {
        FUZZ_CHECK(root && root->isDict());  // what we built is always a property list
    }
    // Raw text may fail to parse or have another kind of root. Callers get a dictionary or
    // nothing, so they can look up keys at once.
    if (!root || !root->isDict()) {
        return std::nullopt;
    }
    return root;
}

const std::string* Text(const engine::PlistValue& dict, const char* key) {
    return dict.findText(key);
}

// The ad settings file's meaning, stated independently.
struct ExpectedAds {
    // Once this is set the lists below may be half filled, and FuzzAdSettings does not compare
    // them.
    bool refused = false;
    std::vector<std::string> funcs;
    // One element per unit of weight, so an entry with rate 3 appears three times in a row.
    std::vector<int> rotation;
    std::vector<int> popups;
};

ExpectedAds ExpectAds(const engine::PlistValue& root) {
    ExpectedAds e;
    const engine::PlistValue* networks = root.find("root");
    // A list that is missing, empty or not an array is no reason to refuse; it just adds nothing.
    if (networks != nullptr && networks->isArray() && networks->size() > 0) {
        if (networks->size() > size_t(AdSettingFile::kMaxEntries)) {
            e.refused = true;
            return e;
        }
        long long disabled = 0;
        long long weights = 0;
        std::map<long long, std::string> names;
        for (const engine::PlistValue& entry : networks->items()) {
            const std::string* enable = Text(entry, "enable");
            // An entry without "enable" counts as enabled. A disabled one is counted before its
            // index is read, so a bad index there does not refuse the file.
            if (enable != nullptr && !Flag(*enable)) {
                ++disabled;
                continue;
            }
            const std::string* index = Text(entry, "index");
            if (index == nullptr) {
                continue;
            }
            const long long position = Number(*index);
            // The bound applies to the index as written, before disabled entries are subtracted,
            // and holds even when the entry has no name or rate.
            if (position > AdSettingFile::kMaxIndex || position < -AdSettingFile::kMaxIndex) {
                e.refused = true;
                return e;
            }
            if (const std::string* func = Text(entry, "func")) {
                // emplace keeps the first name given for a position; later ones with the same
                // index are ignored, though their rate still counts.
                names.emplace(position, *func);
            }
            if (const std::string* rate = Text(entry, "rate")) {
                const long long weight = Number(*rate);
                if (weight > 0) {
                    weights += weight;
                    // Tested before the insert, so a huge rate is refused without the table
                    // growing to that size.
                    if (weights > AdSettingFile::kMaxTable) {
                        e.refused = true;
                        return e;
                    }
                    // Only disabled entries met earlier in the file shift the position. With index
                    // 0 disabled, then index 1 at rate 2 and index 2 at rate 1, the table is 0, 0,
                    // 1. The result can be negative: index 0 after one disabled entry gives -1.
                    e.rotation.insert(e.rotation.end(), size_t(weight), int(position - disabled));
                }
            }
        }
        // The map yields names by rising position, whatever their order in the file, and gaps
        // between positions close up.
        for (const auto& [position, name] : names) {
            e.funcs.push_back(name);
        }
    }
    const engine::PlistValue* popups = root.find("popupAd");
    if (popups != nullptr && popups->isArray() && popups->size() > 0) {
        if (popups->size() > size_t(AdSettingFile::kMaxEntries)) {
            e.refused = true;
            return e;
        }
        // The popup total starts again from zero; the two tables have separate limits.
        long long weights = 0;
        for (const engine::PlistValue& entry : popups->items()) {
            const std::string* type = Text(entry, "type");
            const std::string* rate = Text(entry, "rate");
            // Both fields are needed here, and there is no "enable" or "index" to look at. A rate
            // of zero or less skips the entry.
            if (type == nullptr || rate == nullptr || Number(*rate) <= 0) {
                continue;
            }
            weights += Number(*rate);
            if (weights > AdSettingFile::kMaxTable) {
                e.refused = true;
                return e;
            }
            e.popups.insert(e.popups.end(), size_t(Number(*rate)), int(Number(*type)));
        }
    }
    return e;
}

bool SafeToken(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '_')) {
            return false;
        }
    }
    return true;
}

}  // namespace

void FuzzAdSettings(const uint8_t* data, size_t size) {
    const auto root =
        Document(data, size, {"root", "popupAd"}, {"enable", "index", "func", "rate", "type"},
                 {"titleAdType", "timeAdRefreshTime", "resumePopupAdRate", "enableRotateAdRandom",
                  "enableGameFeat", "enableIMobileIconAd"});
    if (!root) {
        return;
    }
    AdSettingFile file;
    std::string why;
    const bool read = AdSettingFile::Read(*root, file, why);
    const ExpectedAds expected = ExpectAds(*root);
    // Checked in both directions: a file within the bounds must be accepted, and one past them
    // refused.
    FUZZ_CHECK(read == !expected.refused);
    if (!read) {
        FUZZ_CHECK(!why.empty());
        return;
    }
    FUZZ_CHECK(file.funcs == expected.funcs);
    FUZZ_CHECK(file.rotationTable == expected.rotation);
    FUZZ_CHECK(file.popupTable == expected.popups);
    FUZZ_CHECK(file.rotationTable.size() <= size_t(AdSettingFile::kMaxTable));
    FUZZ_CHECK(file.popupTable.size() <= size_t(AdSettingFile::kMaxTable));
    // Checked only when the key has a text. Number has clamped it to int's range, so a huge value
    // must be read as INT_MAX.
    if (const std::string* text = root->findText("titleAdType")) {
        FUZZ_CHECK(file.titleAdType && *file.titleAdType == Number(*text));
    }
    if (const std::string* text = root->findText("enableGameFeat")) {
        FUZZ_CHECK(file.enableGameFeat && *file.enableGameFeat == Flag(*text));
    }
}

void FuzzAppLists(const uint8_t* data, size_t size) {
    const auto root =
        Document(data, size, {"root"}, {"index", "app_id_android", "md5_normal", "group_type"}, {});
    if (!root) {
        return;
    }
    std::vector<AppListEntry> entries = {AppListEntry{}};  // appended to, never replaced
    std::string why;
    const bool read = AppListFile::Read(*root, entries, why);
    const engine::PlistValue* list = root->find("root");
    const bool tooLong = list != nullptr && list->size() > size_t(AppListFile::kMaxEntries);
    FUZZ_CHECK(read == !tooLong);
    if (!read) {
        // A refusal must give a reason and leave the list with just the entry it had before the
        // call.
        FUZZ_CHECK(!why.empty() && entries.size() == 1);
        return;
    }
    size_t at = 1;
    // The conditional gives a vector of its own, which the range-for keeps alive until the loop
    // ends. With no list there are no items, and only the first entry may remain.
    for (const engine::PlistValue& item :
         list != nullptr ? list->items() : std::vector<engine::PlistValue>()) {
        const std::string* index = Text(item, "index");
        const std::string* appId = Text(item, "app_id_android");
        const std::string* md5 = Text(item, "md5_normal");
        // The reader must leave such items out, so at stays put. If the second of three items
        // lacks its md5, the first and third are compared with entries[1] and entries[2].
        if (index == nullptr || appId == nullptr || md5 == nullptr || !SafeToken(*index)) {
            continue;
        }
        FUZZ_CHECK(at < entries.size());
        const AppListEntry& got = entries[at++];
        FUZZ_CHECK(got.index == *index && got.appId == *appId && got.md5 == *md5);
        const std::string* group = Text(item, "group_type");
        FUZZ_CHECK(got.groupType == (group != nullptr ? Number(*group) : 0));
    }
    // Catches entries the reader added beyond the expected ones, which the loop would not see.
    FUZZ_CHECK(at == entries.size());
}
