// Event<Args...>: the listener list behind every game event ("a product was sold", "the level
// changed"). Listeners are member functions (object + method) or std::functions.
//
//   Event<int> moneyChanged;
//   moneyChanged.AddListener(this, &MoneyLabel::OnMoneyChanged);
//   ListenerId id = moneyChanged.AddListener([](int m) { ... });
//   moneyChanged.Invoke(250);
//
// Rules the game relies on:
//  * Adding the same listener twice makes it run twice per Invoke.
//  * RemoveListener(obj, method) removes ONE registration of that pair, the most recently added;
//    nothing if there is none. RemoveListener(id) removes that std::function registration.
//  * Invoke calls live listeners in the order they were added.
//  * Listeners added while any Invoke of this event is running join the list when the outermost
//    Invoke returns: neither that Invoke nor one nested inside it calls them.
//  * A listener removed (or Clear()ed) during an Invoke is not called afterwards in that Invoke.
//  * Invoke does not allocate; removals during it only mark entries dead, and the list is
//    compacted when the outermost Invoke returns.
// An Event must outlive its Invoke (do not destroy or move it from inside a listener).
// Not thread-safe: main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <type_traits>
#include <utility>
#include <vector>

namespace sv {

// Token for a std::function listener. Zero (the default) names no listener.
struct ListenerId {
    uint64_t value = 0;
    constexpr bool IsValid() const { return value != 0; }
    constexpr bool operator==(const ListenerId&) const = default;
};

template <class... Args>
class Event {
  public:
    using Function = std::function<void(Args...)>;

    Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;
    Event(Event&&) noexcept = default;
    Event& operator=(Event&&) noexcept = default;

    // The method may belong to a base class of T: AddListener(this, &Base::OnSold).
    template <class T, class C>
    requires std::is_base_of_v<C, T>
    void AddListener(T* obj, void (C::*method)(Args...)) {
        Entry e;
        e.object = static_cast<C*>(obj);
        e.method = MethodBytesOf(method);
        e.thunk = &CallMember<C>;
        Push(std::move(e));
    }

    // An empty std::function is not registered and gets an invalid id.
    ListenerId AddListener(Function fn) {
        if (!fn) return {};
        Entry e;
        e.fn = std::move(fn);
        const uint64_t id = ++lastId_;
        e.id = id;
        Push(std::move(e));
        return ListenerId{id};
    }

    // Matches the object, the method and the class the method was named through.
    template <class T, class C>
    requires std::is_base_of_v<C, T>
    void RemoveListener(T* obj, void (C::*method)(Args...)) {
        const MethodBytes bytes = MethodBytesOf(method);
        void* const object = static_cast<C*>(obj);
        Kill([&](const Entry& e) {
            return e.thunk == &CallMember<C> && e.object == object && e.method == bytes;
        });
    }

    void RemoveListener(ListenerId id) {
        if (!id.IsValid()) return;
        Kill([&](const Entry& e) { return e.id == id.value; });
    }

    void Invoke(Args... args) {
        InvokeScope scope(*this);
        // Index loop over the entries present now; nothing below changes entries_'s size
        // until the outermost Invoke ends, so references stay valid across the calls.
        const size_t n = entries_.size();
        for (size_t i = 0; i < n; ++i) {
            Entry& e = entries_[i];
            if (!e.alive) continue;
            if (e.thunk) {
                e.thunk(e.object, e.method, args...);
            } else {
                e.fn(args...);
            }
        }
    }

    void Clear() {
        pending_.clear();
        if (depth_ > 0) {
            for (Entry& e : entries_) e.alive = false;
            dirty_ = true;
        } else {
            entries_.clear();
        }
        alive_ = 0;
    }

    // Room for n registrations, so that listeners joining in play do not grow the list.
    void Reserve(size_t n) { entries_.reserve(n); }

    // Live registrations, including those waiting to join after a running Invoke.
    size_t Count() const { return alive_; }

  private:
    // Room for a member function pointer; 16 bytes on the Itanium C++ ABI (gcc, clang).
    using MethodBytes = std::array<unsigned char, 2 * sizeof(void*)>;
    using Thunk = void (*)(void*, const MethodBytes&, Args...);

    struct Entry {
        Function fn;             // set for std::function listeners
        void* object = nullptr;  // set for member listeners, with method and thunk
        MethodBytes method{};
        Thunk thunk = nullptr;
        uint64_t id = 0;  // std::function listeners only
        bool alive = true;
    };

    struct InvokeScope {
        explicit InvokeScope(Event& ev) : ev_(ev) { ++ev_.depth_; }
        ~InvokeScope() {
            if (--ev_.depth_ == 0) ev_.Settle();
        }
        Event& ev_;
    };

    template <class T>
    static MethodBytes MethodBytesOf(void (T::*method)(Args...)) {
        static_assert(sizeof(method) <= sizeof(MethodBytes),
                      "member function pointer larger than Event's storage for it");
        MethodBytes bytes{};
        std::memcpy(bytes.data(), &method, sizeof(method));
        return bytes;
    }

    template <class T>
    static void CallMember(void* obj, const MethodBytes& bytes, Args... args) {
        void (T::*method)(Args...);
        std::memcpy(&method, bytes.data(), sizeof(method));
        (static_cast<T*>(obj)->*method)(args...);
    }

    void Push(Entry&& e) {
        ++alive_;
        if (depth_ > 0) {
            pending_.push_back(std::move(e));
        } else {
            entries_.push_back(std::move(e));
        }
    }

    // Marks the most recently added live entry that matches as dead. Pending entries are newer
    // than every entry in entries_, so they are searched first.
    template <class Match>
    void Kill(Match match) {
        for (size_t i = pending_.size(); i-- > 0;) {
            if (match(pending_[i])) {  // pending entries are never dead: erased at once
                pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
                --alive_;
                return;
            }
        }
        for (size_t i = entries_.size(); i-- > 0;) {
            Entry& e = entries_[i];
            if (e.alive && match(e)) {
                --alive_;
                if (depth_ > 0) {
                    e.alive = false;
                    dirty_ = true;
                } else {
                    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
                }
                return;
            }
        }
    }

    // Runs when the outermost Invoke returns: drop dead entries, then append the listeners that
    // were added meanwhile.
    void Settle() {
        if (dirty_) {
            std::erase_if(entries_, [](const Entry& e) { return !e.alive; });
            dirty_ = false;
        }
        for (Entry& e : pending_) entries_.push_back(std::move(e));
        pending_.clear();
    }

    std::vector<Entry> entries_;
    std::vector<Entry> pending_;  // added during an Invoke
    size_t alive_ = 0;
    uint64_t lastId_ = 0;
    int depth_ = 0;  // nesting of running Invokes
    bool dirty_ = false;
};

}  // namespace sv
