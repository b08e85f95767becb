/*
 * Routes text messages from the host to handlers that game objects have registered. Send checks
 * the form of the names and the payload, finds the receiver by name, then its route, and calls
 * that handler; a failed step ends in a result code and a warning. All of this shares one static
 * receiver list, swept of destroyed owners before lookups and registrations. The list has no lock,
 * so calls must stay on one thread.
 */
#include "platform/ads/host_bridge.h"

#include <algorithm>

#include "platform/log.h"

namespace sv {

namespace {

// The handle does not keep the owner alive; once it tests false, DropDead removes the entry with
// its handlers.
struct Receiver {
    Handle<Object> owner;
    std::string name;
    std::vector<HostBridge::Route> routes;
};

// Built on first use, so registering works even during static initialisation.
std::vector<Receiver>& Receivers() {
    static std::vector<Receiver> receivers;
    return receivers;
}

void DropDead() {
    std::erase_if(Receivers(), [](const Receiver& r) { return !r.owner; });
}

// There is no default case, so compilers can warn about an enumerator left out; the last return
// covers values outside the enum.
const char* ResultText(HostMessageResult r) {
    switch (r) {
        case HostMessageResult::Delivered:
            return "delivered";
        case HostMessageResult::BadName:
            return "malformed name";
        case HostMessageResult::BadPayload:
            return "payload too long or not printable text";
        case HostMessageResult::UnknownObject:
            return "no such receiver";
        case HostMessageResult::UnknownMessage:
            return "message not accepted by the receiver";
    }
    return "refused";
}

}  // namespace

// Plain range checks keep the answer independent of the locale. "ad_Done1" passes; "ad-done" and
// an empty name do not.
bool HostBridge::ValidName(std::string_view name) {
    if (name.empty() || name.size() > kMaxNameLength) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_';
    });
}

bool HostBridge::ValidPayload(std::string_view payload) {
    if (payload.size() > kMaxPayload) return false;
    // Printable ASCII and UTF-8 continuation/lead bytes; no control characters.
    return std::all_of(payload.begin(), payload.end(), [](char c) {
        // Plain char may be signed; without the cast, bytes from 0x80 up could turn negative and
        // UTF-8 text would be refused.
        const unsigned char u = static_cast<unsigned char>(c);
        return u >= 0x20 && u != 0x7F;
    });
}

void HostBridge::Register(const Object* owner, std::string objectName, std::vector<Route> routes) {
    DropDead();
    auto& all = Receivers();
    // An owner holds one receiver at most: registering it again, even under another name, discards
    // its earlier routes. This runs before objectName is moved from below.
    std::erase_if(all,
                  [&](const Receiver& r) { return r.name == objectName || r.owner.Is(owner); });
    all.push_back({Handle<Object>(owner), std::move(objectName), std::move(routes)});
}

void HostBridge::Unregister(const Object* owner) {
    std::erase_if(Receivers(), [&](const Receiver& r) { return !r.owner || r.owner.Is(owner); });
}

size_t HostBridge::ReceiverCount() {
    DropDead();
    return Receivers().size();
}

HostMessageResult HostBridge::Send(std::string_view objectName, std::string_view message,
                                   std::string_view payload) {
    HostMessageResult result = HostMessageResult::Delivered;
    const Handler* handler = nullptr;
    if (!ValidName(objectName) || !ValidName(message)) {
        result = HostMessageResult::BadName;
    } else if (!ValidPayload(payload)) {
        result = HostMessageResult::BadPayload;
    } else {
        // Sweeping first means a destroyed owner's name reports UnknownObject and its handler is
        // not called.
        DropDead();
        auto& all = Receivers();
        auto it = std::find_if(all.begin(), all.end(),
                               [&](const Receiver& r) { return r.name == objectName; });
        if (it == all.end()) {
            result = HostMessageResult::UnknownObject;
        } else {
            // The loop does not stop at a match, so of two routes for the same message the last
            // one wins.
            for (const Route& route : it->routes)
                if (route.message == message) handler = &route.handler;
            if (!handler) result = HostMessageResult::UnknownMessage;
        }
    }
    if (result != HostMessageResult::Delivered) {
        // Names are logged only when well-formed, so the log never carries what the host sent raw.
        Log::Warn("Host message refused ({}): {}.{}", ResultText(result),
                  ValidName(objectName) ? objectName : std::string_view("?"),
                  ValidName(message) ? message : std::string_view("?"));
        return result;
    }
    // A copy: the handler may register or unregister receivers.
    const Handler call = *handler;
    // An empty handler is skipped, and the message still counts as delivered.
    if (call) call(payload);
    return result;
}

}  // namespace sv

// A null name becomes empty and returns BadName, 1 as an int; a null payload is accepted as an
// empty one.
extern "C" int shopvale_send_host_message(const char* objectName, const char* message,
                                          const char* payload) {
    return int(sv::HostBridge::Send(objectName ? objectName : "", message ? message : "",
                                    payload ? payload : ""));
}
