// shopvale: plays the store in a window, or simulates it headless for tests and benchmarks.
#include <cstdio>

#include "app/game_session.h"
#include "app/options.h"

int main(int argc, char** argv) {
    std::string error;
    auto options = shopvale::ParseOptions(argc, argv, &error);
    if (!options) {
        std::fprintf(stderr, "shopvale: %s\n%s", error.c_str(), shopvale::UsageText());
        return 2;
    }
    if (options->help) {
        std::fputs(shopvale::UsageText(), stdout);
        return 0;
    }
    return options->headless ? shopvale::RunHeadless(*options) : shopvale::RunWindowed(*options);
}
