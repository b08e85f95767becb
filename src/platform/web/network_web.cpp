// The Network of the browser build. A web page cannot open TCP connections, so no request is
// ever sent: each one ends at the next poll with ConnectFailed, as for a server that cannot be
// reached, and the game goes on with the device clock. The console hears why, once.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/log.h"
#include "platform/net/network.h"

namespace sv {

struct Network::Request {
    uint32_t generation = 0;
    bool pending = false;
    std::function<void(const TcpReadResult&)> onDone;
};

struct Network::Impl {
    std::vector<Request> slots;
    size_t pending = 0;
    bool told = false;

    Request* Find(NetRequestId id) {
        if (!id || id.index >= slots.size()) return nullptr;
        Request& r = slots[id.index];
        return r.pending && r.generation == id.generation ? &r : nullptr;
    }
};

Network::Network() : impl_(std::make_unique<Impl>()) {}
Network::~Network() = default;

NetRequestId Network::ReadToEnd(const TcpReadRequest& request,
                                std::function<void(const TcpReadResult&)> onDone) {
    Impl& m = *impl_;
    if (!m.told) {
        m.told = true;
        Log::Info("Network: a web page cannot open TCP connections, so {}:{} is not asked; "
                  "the time comes from the device clock",
                  request.host, request.port);
    }
    uint32_t index = 0;
    while (index < m.slots.size() && m.slots[index].pending) ++index;
    if (index == m.slots.size()) m.slots.emplace_back();
    Request& r = m.slots[index];
    if (++r.generation == 0) ++r.generation;  // 0 names no request
    r.pending = true;
    r.onDone = std::move(onDone);
    ++m.pending;
    return {index, r.generation};
}

void Network::Cancel(NetRequestId id) {
    Request* r = impl_->Find(id);
    if (!r) return;
    r->pending = false;
    r->onDone = nullptr;
    --impl_->pending;
}

bool Network::IsPending(NetRequestId id) const {
    return impl_->Find(id) != nullptr;
}

size_t Network::PendingCount() const {
    return impl_->pending;
}

size_t Network::BytesReceived(NetRequestId) const {
    return 0;
}

void Network::Poll() {
    Impl& m = *impl_;
    for (uint32_t i = 0; i < m.slots.size() && m.pending > 0; ++i) {
        Request& r = m.slots[i];
        if (!r.pending) continue;
        auto onDone = std::move(r.onDone);
        r.onDone = nullptr;
        r.pending = false;
        --m.pending;
        TcpReadResult result;
        result.status = TcpStatus::ConnectFailed;
        result.error = "no TCP connections from a web page";
        if (onDone) onDone(result);  // may start a new request: slots can grow here
    }
}

}  // namespace sv
