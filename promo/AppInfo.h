#pragma once

#include <string>

#include "engine/core/Ref.h"

// One app shown on the apps page.
class AppInfo : public engine::Ref {
public:
    AppInfo() = default;

    int index = 0;
    std::string appId;
    std::string storeUrl;
};
