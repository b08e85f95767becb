// HostBridge: the door through which a hosting environment (a web page or launcher around the
// game) sends messages to named objects of the game, the way such hosts report their own
// advertisements opening and closing.
//
//   A receiver registers under an object name with the fixed list of message names it accepts.
//   The host calls SendHostMessage(object, message, payload) on the main thread, or the C
//   function shopvale_send_host_message, which a host can look up by that name.
//
// Messages are outside input and are checked before anything runs: the object and message names
// must be 1..64 characters of letters, digits and '_'; the payload at most kMaxPayload bytes of
// printable text. A message is only ever matched against the receiver's own list and calls the
// handler registered for that exact name; nothing in a message is executed or looked up
// elsewhere. Anything refused is logged once per call with the reason and changes nothing.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/object.h"

namespace sv {

enum class HostMessageResult { Delivered, BadName, BadPayload, UnknownObject, UnknownMessage };

class HostBridge {
public:
    static constexpr size_t kMaxNameLength = 64;
    static constexpr size_t kMaxPayload = 1024;

    using Handler = std::function<void(std::string_view payload)>;
    struct Route {
        std::string message;
        Handler handler;
    };

    // Registers (or replaces) the receiver named `objectName`. The routes stop working when
    // `owner` is destroyed or Unregister is called with it.
    static void Register(const Object* owner, std::string objectName, std::vector<Route> routes);
    static void Unregister(const Object* owner);

    static HostMessageResult Send(std::string_view objectName, std::string_view message,
                                  std::string_view payload);
    static bool ValidName(std::string_view name);
    static bool ValidPayload(std::string_view payload);
    static size_t ReceiverCount();
};

}  // namespace sv

// For a host that finds the game's entry points by name. Null pointers count as "". Returns the
// HostMessageResult as an int (0 = delivered).
extern "C" int shopvale_send_host_message(const char* objectName, const char* message,
                                          const char* payload);
