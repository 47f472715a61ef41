/*
 * Picks the usable apps out of a parsed app list and appends them to the caller's vector, so
 * several lists can be gathered into one.
 */
#include "promo/AppListFile.h"

#include "engine/services/PlistValue.h"
#include "promo/PromoShared.h"

bool AppListFile::Read(const engine::PlistValue& root, std::vector<AppListEntry>& out,
                       std::string& why) {
    const engine::PlistValue* list = root.find("root");
    // A dictionary without "root" is an empty list, not an error, so its file is not refused.
    if (list == nullptr) {
        return true;
    }
    // Checked before the first append, which is what leaves out untouched on refusal.
    if (list->size() > static_cast<size_t>(kMaxEntries)) {
        why = "\"root\" has " + std::to_string(list->size()) + " entries, more than " +
              std::to_string(kMaxEntries);
        return false;
    }
    for (const engine::PlistValue& item : list->items()) {
        const std::string* index = item.findText("index");
        const std::string* appId = item.findText("app_id_android");
        const std::string* md5 = item.findText("md5_normal");
        // The index names a file in the cache folder: nothing but plain characters.
        if (index == nullptr || appId == nullptr || md5 == nullptr ||
            !promo::IsSafeFileToken(*index)) {
            continue;
        }
        AppListEntry entry;
        // Without a group the entry keeps group 0 and is still used.
        if (const std::string* group = item.findText("group_type")) {
            entry.groupType = promo::PlistInt(*group);
        }
        entry.index = *index;
        entry.appId = *appId;
        entry.md5 = *md5;
        out.push_back(std::move(entry));
    }
    return true;
}
