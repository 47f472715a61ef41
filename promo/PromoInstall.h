#pragma once

// Fills the title's PromoHooks (title/PromoHooks.h) with the banner strip, the recommendation,
// the apps page and the ad settings' title ad type. Called by the launch handler; calling it
// again changes nothing.
void InstallPromoHooks();
