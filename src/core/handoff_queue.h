// Items that other threads hand to R's main thread: R objects released
// where R cannot be called (a Python object dropped on a Python thread),
// text written there.  Any thread pushes; the main thread takes everything
// queued, in order, when the library next runs there.  A check for an empty
// queue costs one atomic load.
#pragma once
#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

namespace vq {

template <class T>
class handoff_queue {
 public:
  // Any thread.
  void push(T item) {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(std::move(item));
    has_.store(true, std::memory_order_release);
  }
  // Any thread: `merge(last, item)` may fold the item into the last one
  // queued (returning true) instead of queueing it.
  template <class Merge>
  void push(T item, Merge merge) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (items_.empty() || !merge(items_.back(), item)) items_.push_back(std::move(item));
    has_.store(true, std::memory_order_release);
  }
  bool empty() const { return !has_.load(std::memory_order_acquire); }
  // The main thread: everything queued, oldest first.
  std::vector<T> take() {
    std::vector<T> out;
    if (empty()) return out;
    std::lock_guard<std::mutex> lock(mutex_);
    out.swap(items_);
    has_.store(false, std::memory_order_release);
    return out;
  }

 private:
  std::mutex mutex_;
  std::vector<T> items_;
  std::atomic<bool> has_{false};
};

}  // namespace vq
