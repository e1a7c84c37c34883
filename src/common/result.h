#pragma once

#include <new>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace kt {

/// A failure that a person can act on: what failed, where and why, in one message.
struct Error {
    std::string message;
};

/// The value of an operation that can fail, or the reason why it failed.
template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Error error) : v_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return std::get<0>(v_); }
    const T& value() const& { return std::get<0>(v_); }
    T&& value() && { return std::get<0>(std::move(v_)); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<1>(v_); }

private:
    std::variant<T, Error> v_;
};

/// Success, or the reason for a failure.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error error) : error_(std::move(error)) {}
    static Status success() { return {}; }

    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

/// Runs `f`, which returns a Status or a Result, and turns a failed allocation into an error
/// saying that `what` could not be done: a document too large for the memory left is refused
/// with a message instead of ending the program.
template <class F>
auto within_memory(const char* what, F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return Error{std::string("There is not enough memory to ") + what + "; nothing was changed."};
    }
}

} // namespace kt
