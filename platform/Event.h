// One event of the game-wide hub: an ordered list of handlers with the
// event's argument list. Handlers run synchronously in subscription order.
// A raise calls the handlers that were subscribed when it began: handlers
// added or removed during a raise change only later raises, nested raises
// included. The same handler may be added more than once and is then called
// once per entry; Remove takes off its most recent entry, and removing a
// handler that is not there does nothing. A handler that throws ends that
// raise; the list stays intact for later raises.
//
// Member-function handlers are stored without heap allocation and the list
// keeps its capacity, so pooled objects can subscribe and unsubscribe during
// play for free once the list has reached its peak length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace sl {

template <class... Args>
class Event {
 public:
  // Subscribes a member function of `obj`.
  template <class T>
  void Add(T* obj, void (T::*method)(Args...)) {
    Push(MemberEntry(obj, method));
  }
  template <class T>
  void Remove(T* obj, void (T::*method)(Args...)) {
    Erase(MemberEntry(obj, method));
  }
  // Subscribes any callable; `key` identifies it for Remove(key).
  void Add(const void* key, std::function<void(Args...)> fn) {
    Entry e;
    e.obj = key;
    // Shared so a raise can hold the callable while a handler grows the list.
    e.fn = std::make_shared<std::function<void(Args...)>>(std::move(fn));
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
    const size_t n = mEntries.size();  // later entries were added after this raise began
    Depth guard(*this);
    for (size_t i = 0; i < n; ++i) {
      if (mEntries[i].RemovedBefore(epoch)) continue;
      // A handler may grow the list and move it: call through a copy.
      const Entry e = mEntries[i];
      e.invoke(e, args...);
    }
  }
  void operator()(Args... args) { Invoke(args...); }

  // Drops every handler (tests only; the game never clears a list).
  void Clear() {
    for (auto& e : mEntries)
      if (e.removedAt == 0) MarkRemoved(e);
    mLive = 0;
    if (mDepth == 0) Compact();
  }

 private:
  static constexpr size_t kMethodBytes = 16;
  struct Entry {
    const void* obj = nullptr;
    alignas(void*) unsigned char method[kMethodBytes] = {};
    void (*invoke)(const Entry&, Args...) = nullptr;
    std::shared_ptr<std::function<void(Args...)>> fn;
    uint64_t removedAt = 0;  // epoch of removal; raises begun by then still call it
    bool RemovedBefore(uint64_t epoch) const { return removedAt != 0 && removedAt < epoch; }
    bool Same(const Entry& o) const {
      return obj == o.obj && invoke == o.invoke && std::memcmp(method, o.method, kMethodBytes) == 0;
    }
  };
  struct Depth {
    explicit Depth(Event& ev) : e(ev) { ++e.mDepth; }
    ~Depth() {
      if (--e.mDepth == 0) e.Compact();
    }
    Depth(const Depth&) = delete;
    Depth& operator=(const Depth&) = delete;
    Event& e;
  };

  template <class T>
  static Entry MemberEntry(T* obj, void (T::*method)(Args...)) {
    static_assert(sizeof(method) <= kMethodBytes, "member pointer too large");
    Entry e;
    e.obj = obj;
    std::memcpy(e.method, &method, sizeof(method));
    e.invoke = &InvokeMember<T>;
    return e;
  }
  template <class T>
  static void InvokeMember(const Entry& e, Args... args) {
    void (T::*method)(Args...);
    std::memcpy(&method, e.method, sizeof(method));
    (static_cast<T*>(const_cast<void*>(e.obj))->*method)(args...);
  }
  static void InvokeFunction(const Entry& e, Args... args) { (*e.fn)(args...); }

  void Push(Entry&& e) {
    mEntries.push_back(std::move(e));
    ++mLive;
  }
  void MarkRemoved(Entry& e) {
    // Raises begun so far (epochs up to mEpoch) still call it; later ones,
    // which take a larger epoch, skip it.
    if (mEpoch == 0) mEpoch = 1;
    e.removedAt = mEpoch;
  }
  void Erase(const Entry& probe) {
    for (size_t i = mEntries.size(); i-- > 0;) {
      Entry& e = mEntries[i];
      if (e.removedAt == 0 && e.Same(probe)) {
        MarkRemoved(e);
        --mLive;
        if (mDepth == 0) Compact();
        return;
      }
    }
  }
  // Only outside raises: running raises index the list. Removed entries are
  // dropped together once they are as many as the live ones, so a long list
  // whose pooled objects come and go is not rewritten at every removal.
  void Compact() {
    const size_t removed = mEntries.size() - mLive;
    if (removed == 0 || removed < mLive) return;
    std::erase_if(mEntries, [](const Entry& e) { return e.removedAt != 0; });
  }

  std::vector<Entry> mEntries;
  size_t mLive = 0;
  uint64_t mEpoch = 0;
  int mDepth = 0;
};

}  // namespace sl
