// The simulated ad network's settings file: one JSON object whose fields set the network's
// behaviour, so a tester can play with failing ads. Every field may be left out (its default
// stays); an unknown field, a wrong type or a value out of range is an error naming the field.
//
//   "no_fill_rate"       share of loads answered "No fill"                     [0..1], 0
//   "load_failure_rate"  share of loads that fail with a network error         [0..1], 0
//   "show_failure_rate"  share of shows that fail                              [0..1], 0
//   "load_latency"       real seconds from a load request to its answer        [>= 0], 0.5
//   "countdown_seconds"  a full-screen ad's running time, real seconds         [>= 0], 5
//   "reward_amount"      what a completed rewarded ad grants                   whole number, 1
//
// The game reads "ads/AdNetwork.json" among its assets, or the file given with --ad-settings.
#pragma once

#include <string>

#include "platform/ads/ad_network.h"

namespace sv {

inline constexpr const char* kAdSettingsAsset = "ads/AdNetwork.json";

// Applies the file's fields to `settings`. False, with the reason in `error` (and `settings`
// unchanged), when the file cannot be read or a field is wrong.
bool ReadAdNetworkSettings(const std::string& path, AdNetworkSettings& settings, std::string* error);
// The same for the file's text (`name` is used in the messages).
bool ParseAdNetworkSettings(const std::string& text, const std::string& name,
                            AdNetworkSettings& settings, std::string* error);

}  // namespace sv
