#include "platform/net/network.h"

#include <netdb.h>
#include <sys/socket.h>

#include <asio.hpp>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/log.h"
#include "platform/time.h"

namespace sv {

namespace {

// Shared between the main thread and a name-lookup thread; the thread touches nothing else, so a
// lookup that outlives the Network is harmless.
struct Lookup {
    std::mutex mutex;
    // Set last, so true means that endpoints and error are final. Poll tests it before touching
    // the mutex and so never blocks on a lookup in progress.
    std::atomic<bool> done{false};
    std::vector<asio::ip::tcp::endpoint> endpoints;
    std::string error;
};

void RunLookup(const std::shared_ptr<Lookup>& lookup, const std::string& host, uint16_t port) {
    addrinfo hints{};
    // AF_UNSPEC asks for IPv4 and IPv6 addresses; SOCK_STREAM avoids getting each address again
    // for other socket types.
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const std::string service = std::to_string(port);
    // This call can block for seconds, so the mutex is taken only after it.
    const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &list);
    std::lock_guard lock(lookup->mutex);
    if (rc != 0) {
        lookup->error = ::gai_strerror(rc);
    } else {
        for (addrinfo* a = list; a; a = a->ai_next) {
            if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
            asio::ip::tcp::endpoint ep;
            std::memcpy(ep.data(), a->ai_addr, a->ai_addrlen);
            ep.resize(a->ai_addrlen);
            lookup->endpoints.push_back(ep);
        }
        ::freeaddrinfo(list);
        // Poll judges failure by the empty endpoint list, so this case needs a reason of its own.
        if (lookup->endpoints.empty()) lookup->error = "no usable address";
    }
    lookup->done.store(true, std::memory_order_release);
}

}  // namespace

struct Network::Request {
    explicit Request(asio::io_context& io) : socket(io) {}

    enum class Phase : uint8_t { Resolving, Connecting, Reading, Done };

    asio::ip::tcp::socket socket;
    // A handler that finds another phase than the one it was started in returns without acting.
    Phase phase = Phase::Resolving;
    std::shared_ptr<Lookup> lookup;
    std::vector<char> buffer;  // maxBytes + 1: one byte more than allowed detects an oversize reply
    // Also the offset in buffer where the next read continues.
    size_t received = 0;
    double deadline = 0;  // realtimeSinceStartup; 0 = none
    std::function<void(const TcpReadResult&)> onDone;
    uint32_t generation = 0;
};

struct Network::Impl {
    // Declared first and so destroyed last: the work guard and the sockets in slots refer to it.
    asio::io_context io;
    // Without the guard, a poll that finds no work left would stop the context, and later polls
    // would run nothing until a restart.
    asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
    // Slot i holds the request with id {i, generation}; empty slots are reused.
    std::vector<std::shared_ptr<Request>> slots;
    // Outlives the requests in the slot. If {0, 1} ends and slot 0 is reused, the new id is {0,
    // 2}, and Find refuses the old one.
    std::vector<uint32_t> generations;
    size_t pending = 0;
    bool drain = false;  // closed sockets have aborted handlers waiting to run (and let go)

    Request* Find(NetRequestId id) const {
        if (!id || id.index >= slots.size()) return nullptr;
        Request* r = slots[id.index].get();
        return r && r->generation == id.generation ? r : nullptr;
    }

    // Ends the request once: closes its socket, frees its slot, then runs the callback.
    void Finish(const std::shared_ptr<Request>& r, uint32_t index, TcpStatus status,
                std::string error) {
        if (r->phase == Request::Phase::Done) return;
        r->phase = Request::Phase::Done;
        asio::error_code ignored;
        r->socket.close(ignored);
        drain = true;
        // Freed before the callback runs, so inside onDone the id is no longer pending and a new
        // request may take this very slot.
        if (index < slots.size() && slots[index] == r) slots[index].reset();
        --pending;
        TcpReadResult result;
        result.status = status;
        result.error = std::move(error);
        result.data.assign(r->buffer.data(), std::min(r->received, r->buffer.size()));
        // Moved out so that whatever the callback captured is released when Finish returns, even
        // if an aborted handler still holds the request. It runs last because it may start or
        // cancel requests.
        auto onDone = std::move(r->onDone);
        if (onDone) onDone(result);
    }

    // Tries the endpoints in order until one accepts. The handler's copy of r keeps the socket and
    // buffer alive until it has run, even after the slot is freed.
    void Connect(const std::shared_ptr<Request>& r, uint32_t index,
                 const std::vector<asio::ip::tcp::endpoint>& endpoints) {
        r->phase = Request::Phase::Connecting;
        asio::async_connect(
            r->socket, endpoints,
            [this, r, index](const asio::error_code& ec, const asio::ip::tcp::endpoint&) {
                if (r->phase != Request::Phase::Connecting) return;  // timed out or cancelled
                // When every address fails, ec is the error of the last attempt.
                if (ec) return Finish(r, index, TcpStatus::ConnectFailed, ec.message());
                r->phase = Request::Phase::Reading;
                Read(r, index);
            });
    }

    // Reads into the unused tail of the buffer, which is never empty here because a full buffer
    // ends the request below. The handler never runs inside async_read_some, so the chain of reads
    // does not deepen the stack.
    void Read(const std::shared_ptr<Request>& r, uint32_t index) {
        auto space = asio::buffer(r->buffer.data() + r->received, r->buffer.size() - r->received);
        r->socket.async_read_some(space, [this, r, index](const asio::error_code& ec, size_t n) {
            if (r->phase != Request::Phase::Reading) return;
            r->received += n;
            // With maxBytes 256 the buffer has 257 bytes: 256 bytes and then end of stream is Ok,
            // while a 257th byte ends up here.
            if (r->received >= r->buffer.size())
                return Finish(r, index, TcpStatus::TooLarge,
                              "more than " + std::to_string(r->buffer.size() - 1) + " bytes");
            if (ec == asio::error::eof) return Finish(r, index, TcpStatus::Ok, {});
            if (ec) return Finish(r, index, TcpStatus::ReadFailed, ec.message());
            Read(r, index);
        });
    }
};

Network::Network() : impl_(std::make_unique<Impl>()) {}

Network::~Network() {
    // Pending handlers hold their requests; closing the sockets and dropping the io_context
    // destroys them without running any callback.
    for (auto& r : impl_->slots) {
        if (!r) continue;
        r->phase = Request::Phase::Done;
        r->onDone = nullptr;
        asio::error_code ignored;
        r->socket.close(ignored);
    }
}

NetRequestId Network::ReadToEnd(const TcpReadRequest& request,
                                std::function<void(const TcpReadResult&)> onDone) {
    Impl& m = *impl_;
    uint32_t index = 0;
    while (index < m.slots.size() && m.slots[index]) ++index;
    if (index == m.slots.size()) {
        m.slots.emplace_back();
        m.generations.push_back(0);
    }
    auto r = std::make_shared<Request>(m.io);
    r->generation = ++m.generations[index];
    if (r->generation == 0) r->generation = ++m.generations[index];  // 0 names no request
    r->onDone = std::move(onDone);
    constexpr size_t kMostBytes = 16 << 20;  // no reply of ours comes near this
    // A maxBytes of 0 counts as 1, and anything above 16 MiB as 16 MiB; 4096 allocates 4097 bytes
    // up front.
    r->buffer.resize(std::clamp<size_t>(request.maxBytes, 1, kMostBytes) + 1);
    // The clock starts here, so the time limit covers the lookup and the connection as well as the
    // reading.
    if (request.timeoutSeconds > 0)
        r->deadline = Time::realtimeSinceStartup() + request.timeoutSeconds;
    m.slots[index] = r;
    ++m.pending;

    r->lookup = std::make_shared<Lookup>();
    // Failures found here are stored as a finished lookup without endpoints. Poll then reports
    // ResolveFailed, so onDone never runs before the caller has its id.
    if (request.host.empty() || request.port == 0) {
        r->lookup->error = "no host or port";
        r->lookup->done = true;
    } else {
        asio::error_code ec;
        const asio::ip::address numeric = asio::ip::make_address(request.host, ec);
        if (!ec) {
            // Nothing to look up: connect at once (the completion still waits for a poll).
            r->lookup.reset();
            m.Connect(r, index, {asio::ip::tcp::endpoint(numeric, request.port)});
        } else {
            try {
                // The thread gets its own copies of the arguments; its shared_ptr keeps the Lookup
                // alive if the request ends first.
                std::thread(RunLookup, r->lookup, request.host, request.port).detach();
            } catch (const std::system_error& e) {
                r->lookup->error = std::string("cannot start the name lookup: ") + e.what();
                r->lookup->done = true;
            }
        }
    }
    return {index, r->generation};
}

void Network::Cancel(NetRequestId id) {
    Request* found = impl_->Find(id);
    if (!found) return;
    // Finish resets the slot, so this copy keeps the request alive until Finish is done with it.
    std::shared_ptr<Request> r = impl_->slots[id.index];
    // With no callback left, the status and text given to Finish reach nobody.
    r->onDone = nullptr;
    impl_->Finish(r, id.index, TcpStatus::ReadFailed, "cancelled");
}

bool Network::IsPending(NetRequestId id) const {
    return impl_->Find(id) != nullptr;
}

size_t Network::PendingCount() const {
    return impl_->pending;
}

size_t Network::BytesReceived(NetRequestId id) const {
    const Request* r = impl_->Find(id);
    return r ? r->received : 0;
}

void Network::Poll() {
    Impl& m = *impl_;
    // Even with nothing pending, aborted handlers may still hold requests and their buffers, hence
    // the test of drain.
    if (m.pending == 0 && !m.drain) return;  // an idle game makes no system calls here
    // Finished name lookups move on to connecting.
    for (uint32_t i = 0; i < m.slots.size(); ++i) {
        // A copy, because callbacks run by Finish may reset this slot or grow the vector.
        std::shared_ptr<Request> r = m.slots[i];
        if (!r || r->phase != Request::Phase::Resolving) continue;
        if (!r->lookup->done.load(std::memory_order_acquire)) continue;
        std::vector<asio::ip::tcp::endpoint> endpoints;
        std::string error;
        {
            std::lock_guard lock(r->lookup->mutex);
            endpoints = r->lookup->endpoints;
            error = r->lookup->error;
        }
        // The block above has released the lock by now; this may destroy the Lookup together with
        // its mutex.
        r->lookup.reset();
        if (endpoints.empty()) {
            m.Finish(r, i, TcpStatus::ResolveFailed, error);
        } else {
            m.Connect(r, i, endpoints);
        }
    }
    // Runs before the deadline check, so a reply completed by this poll counts even if its time
    // has just run out.
    m.io.poll();
    const double now = Time::realtimeSinceStartup();
    for (uint32_t i = 0; i < m.slots.size(); ++i) {
        std::shared_ptr<Request> r = m.slots[i];
        // Applies in every phase. A lookup thread still running then fills a Lookup that nobody
        // reads.
        if (r && r->deadline > 0 && now >= r->deadline)
            m.Finish(r, i, TcpStatus::TimedOut, "no answer in time");
    }
    // Closed sockets queued their aborted handlers; let them run (they do nothing).
    m.drain = false;
    // The flag is cleared before this poll, not after: a completion run here can set it again, and
    // the next Poll must see that.
    m.io.poll();
}

}  // namespace sv
