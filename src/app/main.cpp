// shopvale: plays the store in a window, or simulates it headless for tests and benchmarks.
#include <csignal>
#include <cstdio>

#include "app/game_session.h"
#include "app/options.h"

int main(int argc, char** argv) {
    // A summary written into a pipe whose reader went away must fail as a write that says so
    // (and an exit code the run chooses), not end the program from a signal.
    std::signal(SIGPIPE, SIG_IGN);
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
