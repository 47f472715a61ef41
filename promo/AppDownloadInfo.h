#pragma once

#include <string>

#include "engine/core/Ref.h"

// One entry of a downloaded app list.
class AppDownloadInfo : public engine::Ref {
public:
    AppDownloadInfo() = default;

    int groupType = 0;      // "group_type"; 0 when absent
    std::string index;      // "index": the app's number, which names its icon file
    std::string appId;      // "app_id_android": the store identifier
    std::string md5;        // "md5_normal": the icon's digest, upper-case hexadecimal
    std::string urlScheme;  // "app_id_android" again: asked about as an installed app
};
