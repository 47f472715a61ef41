/*
 * Turns the parsed ad settings dictionary into plain values, checking each count before memory is
 * spent on it. Networks are gathered by their index and then flattened into a list, while rates
 * become tables in which a value is repeated as often as its weight. Single settings that are
 * absent stay unset, so the caller can tell them from a zero or a false. The first bound that is
 * broken ends the read with a reason.
 */
#include "promo/AdSettingFile.h"

#include <map>

#include "engine/services/PlistValue.h"
#include "promo/PromoShared.h"

namespace {

// Appends value to table weight times; false when the table would pass its bound.
bool AppendWeighted(std::vector<int>& table, int value, int weight, const char* name,
                    std::string& why) {
    if (weight <= 0) {
        return true;  // a weight of nothing adds nothing
    }
    // Compares with the room left instead of adding, so a huge weight cannot overflow an int. With
    // 9990 entries in the table, a weight of 10 fits and 11 is refused.
    if (weight > AdSettingFile::kMaxTable - static_cast<int>(table.size())) {
        why = std::string("the \"") + name + "\" rates add up to more than " +
              std::to_string(AdSettingFile::kMaxTable) + " entries";
        return false;
    }
    table.insert(table.end(), static_cast<size_t>(weight), value);
    return true;
}

bool EntryCountFits(const engine::PlistValue& list, const char* name, std::string& why) {
    if (list.size() > static_cast<size_t>(AdSettingFile::kMaxEntries)) {
        why = std::string("\"") + name + "\" has " + std::to_string(list.size()) +
              " entries, more than " + std::to_string(AdSettingFile::kMaxEntries);
        return false;
    }
    return true;
}

}  // namespace

bool AdSettingFile::Read(const engine::PlistValue& root, AdSettingFile& out, std::string& why) {
    out = AdSettingFile();
    const engine::PlistValue* networks = root.find("root");
    if (networks != nullptr && networks->isArray() && networks->size() > 0) {
        if (!EntryCountFits(*networks, "root", why)) {
            return false;
        }
        out.hasNetworks = true;
        int disabled = 0;
        std::map<int, std::string> byIndex;
        for (const engine::PlistValue& entry : networks->items()) {
            const std::string* enable = entry.findText("enable");
            // An entry without "enable" counts as enabled.
            if (enable != nullptr && !promo::PlistBool(*enable)) {
                ++disabled;
                continue;
            }
            const std::string* index = entry.findText("index");
            if (index == nullptr) {
                continue;
            }
            const int position = promo::PlistInt(*index);
            // The bound also keeps the subtraction of disabled below far from the limits of an
            // int.
            if (position > kMaxIndex || position < -kMaxIndex) {
                why = "a network's \"index\" " + std::to_string(position) + " is outside -" +
                      std::to_string(kMaxIndex) + ".." + std::to_string(kMaxIndex);
                return false;
            }
            if (const std::string* func = entry.findText("func")) {
                byIndex.emplace(position, *func);  // the first entry of an index wins
            }
            if (const std::string* rate = entry.findText("rate")) {
                // Disabled networks get no place in funcs, so the position is lowered by those met
                // so far in file order. With indexes 0, 1 and 2 listed in order, 1 disabled, and
                // rates 3 and 2 on the others, the table becomes 0, 0, 0, 1, 1.
                if (!AppendWeighted(out.rotationTable, position - disabled, promo::PlistInt(*rate),
                                    "root", why)) {
                    return false;
                }
            }
        }
        // The map runs in ascending index order and gaps close up: indexes 0, 2 and 5 become
        // positions 0, 1 and 2.
        for (auto& [position, func] : byIndex) {
            out.funcs.push_back(func);
        }
    }

    if (const std::string* text = root.findText("titleAdType")) {
        out.titleAdType = promo::PlistInt(*text);
    }
    if (const std::string* text = root.findText("enableGameFeat")) {
        out.enableGameFeat = promo::PlistBool(*text);
    }
    if (const std::string* text = root.findText("enableIMobileIconAd")) {
        out.enableIMobileIconAd = promo::PlistBool(*text);
    }
    if (const std::string* text = root.findText("timeAdRefreshTime")) {
        out.timeAdRefreshTime = promo::PlistInt(*text);
    }
    if (const std::string* text = root.findText("enableRotateAdRandom")) {
        out.enableRotateAdRandom = promo::PlistBool(*text);
    }
    if (const std::string* text = root.findText("resumePopupAdRate")) {
        out.resumePopupAdRate = promo::PlistInt(*text);
    }

    const engine::PlistValue* popups = root.find("popupAd");
    if (popups != nullptr && popups->isArray() && popups->size() > 0) {
        if (!EntryCountFits(*popups, "popupAd", why)) {
            return false;
        }
        // Set even if no entry below proves usable; the caller then takes an empty table, which
        // means no pop-up ads.
        out.hasPopups = true;
        for (const engine::PlistValue& entry : popups->items()) {
            const std::string* type = entry.findText("type");
            const std::string* rate = entry.findText("rate");
            if (type == nullptr || rate == nullptr) {
                continue;
            }
            if (!AppendWeighted(out.popupTable, promo::PlistInt(*type), promo::PlistInt(*rate),
                                "popupAd", why)) {
                return false;
            }
        }
    }
    return true;
}
