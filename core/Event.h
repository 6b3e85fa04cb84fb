// One event of the game-wide hub: an ordered list of handlers with the
// event's argument list. Handlers run synchronously in subscription order.
// A raise calls the handlers that were subscribed when it began: handlers
// added or removed during a raise change only later raises. The same
// handler may be added more than once; Remove takes off its most recent
// entry. Member-function handlers are stored without heap allocation, so
// pooled objects can subscribe and unsubscribe during play for free.
#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <type_traits>

namespace sl {

template <class... Args>
class Event {
 public:
  // Subscribes a member function of `obj`.
  template <class T>
  void Add(T* obj, void (T::*method)(Args...)) {
    static_assert(sizeof(method) <= kMethodBytes, "member pointer too large");
    Entry e;
    e.obj = obj;
    std::memcpy(e.method, &method, sizeof(method));
    e.invoke = &InvokeMember<T>;
    Push(std::move(e));
  }
  template <class T>
  void Remove(T* obj, void (T::*method)(Args...)) {
    Entry probe;
    probe.obj = obj;
    std::memcpy(probe.method, &method, sizeof(method));
    probe.invoke = &InvokeMember<T>;
    Erase(probe);
  }
  // Subscribes any callable; `key` identifies it for Remove(key).
  void Add(const void* key, std::function<void(Args...)> fn) {
    Entry e;
    e.obj = key;
    e.fn = std::move(fn);
    e.invoke = &InvokeFunction;
    Push(std::move(e));
  }
  void Remove(const void* key) {
    Entry probe;
    probe.obj = key;
    probe.invoke = &InvokeFunction;
    Erase(probe);
  }

  // Whether anybody listens (raisers raise only then).
  bool empty() const { return mLive == 0; }
  size_t count() const { return mLive; }

  // Calls every handler subscribed now, in order.
  void Invoke(Args... args) {
    if (mLive == 0) return;
    const uint64_t epoch = ++mEpoch;
    const size_t n = mEntries.size();
    Depth guard(*this);
    for (size_t i = 0; i < n; ++i) {
      const Entry& e = mEntries[i];
      if (e.removedAt != 0 && e.removedAt < epoch) continue;
      e.invoke(e, args...);
    }
  }
  void operator()(Args... args) { Invoke(args...); }

  // Drops every handler (tests only; the game never clears a list).
  void Clear() {
    for (auto& e : mEntries)
      if (e.removedAt == 0) e.removedAt = mEpoch == 0 ? 1 : mEpoch;
    mLive = 0;
    Compact();
  }

 private:
  static constexpr size_t kMethodBytes = 16;
  struct Entry {
    const void* obj = nullptr;
    alignas(void*) unsigned char method[kMethodBytes] = {};
    void (*invoke)(const Entry&, Args...) = nullptr;
    std::function<void(Args...)> fn;
    uint64_t removedAt = 0;  // epoch of removal; raises begun by then still call it
    bool Same(const Entry& o) const {
      return obj == o.obj && invoke == o.invoke && std::memcmp(method, o.method, kMethodBytes) == 0;
    }
  };
  struct Depth {
    explicit Depth(Event& ev) : e(ev) { ++e.mDepth; }
    ~Depth() {
      if (--e.mDepth == 0) e.Compact();
    }
    Event& e;
  };

  template <class T>
  static void InvokeMember(const Entry& e, Args... args) {
    void (T::*method)(Args...);
    std::memcpy(&method, e.method, sizeof(method));
    (static_cast<T*>(const_cast<void*>(e.obj))->*method)(args...);
  }
  static void InvokeFunction(const Entry& e, Args... args) { e.fn(args...); }

  void Push(Entry&& e) {
    mEntries.push_back(std::move(e));
    ++mLive;
  }
  void Erase(const Entry& probe) {
    for (size_t i = mEntries.size(); i-- > 0;) {
      Entry& e = mEntries[i];
      if (e.removedAt == 0 && e.Same(probe)) {
        e.removedAt = mEpoch == 0 ? 1 : mEpoch;
        if (mEpoch == 0) ++mEpoch;  // later raises must start after the removal
        --mLive;
        if (mDepth == 0) Compact();
        return;
      }
    }
  }
  void Compact() {
    if (mLive == mEntries.size()) return;
    for (auto it = mEntries.begin(); it != mEntries.end();)
      it = it->removedAt != 0 ? mEntries.erase(it) : it + 1;
  }

  // A deque keeps entries in place while a handler subscribes mid-raise.
  std::deque<Entry> mEntries;
  size_t mLive = 0;
  uint64_t mEpoch = 0;
  int mDepth = 0;
};

}  // namespace sl
