#pragma once
// A number that more than one thread reads and writes (the UI thread, the
// device worker): every access is atomic. It copies and assigns like the
// plain number, so the records that hold one keep their value semantics.

#include <atomic>

template <class T>
class SharedValue {
 public:
  constexpr SharedValue(T value = T{}) noexcept : value_(value) {}  // NOLINT: converts like T
  SharedValue(const SharedValue& other) noexcept : value_(other.Load()) {}
  SharedValue& operator=(const SharedValue& other) noexcept {
    Store(other.Load());
    return *this;
  }
  SharedValue& operator=(T value) noexcept {
    Store(value);
    return *this;
  }
  operator T() const noexcept { return Load(); }  // NOLINT: reads like T

  T Load() const noexcept { return value_.load(); }
  void Store(T value) noexcept { value_.store(value); }
  // Adds one and returns the new value.
  T Increment() noexcept { return value_.fetch_add(1) + 1; }

 private:
  std::atomic<T> value_;
};
