#pragma once

// A value held on the heap so that a record can contain a value of its own
// type (a theme's zone holds a theme). Copies are deep and equality compares
// the values, so the box behaves like the value it holds. An empty box (made
// by default or left behind by a move) reads as T{}; it is filled on the first
// mutable access, so default zones allocate nothing.

#include <memory>
#include <utility>

namespace rivok {

template <class T>
class ValueBox {
 public:
  ValueBox() = default;
  ValueBox(T value) : value_(std::make_unique<T>(std::move(value))) {}
  ValueBox(const ValueBox& other) : value_(other.value_ ? std::make_unique<T>(*other.value_) : nullptr) {}
  ValueBox(ValueBox&&) noexcept = default;
  ValueBox& operator=(const ValueBox& other) {
    if (this != &other) value_ = other.value_ ? std::make_unique<T>(*other.value_) : nullptr;
    return *this;
  }
  ValueBox& operator=(ValueBox&&) noexcept = default;
  ~ValueBox() = default;

  const T& get() const { return value_ ? *value_ : empty(); }
  T& get() {
    if (!value_) value_ = std::make_unique<T>();
    return *value_;
  }
  const T& operator*() const { return get(); }
  T& operator*() { return get(); }
  const T* operator->() const { return &get(); }
  T* operator->() { return &get(); }

  bool operator==(const ValueBox& other) const { return get() == other.get(); }

 private:
  static const T& empty() {
    static const T value{};
    return value;
  }

  std::unique_ptr<T> value_;
};

}  // namespace rivok
