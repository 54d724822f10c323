#pragma once
#include <utility>
#include <variant>

#include <QString>

/// Why an operation failed: a code of the layer that failed (SQLite's error number, a fetch result code)
/// and a text for the log.
struct Error
{
    int code = 0;
    QString detail;
};

/// A value, or the error that prevented it.
template <typename T> class [[nodiscard]] Result
{
public:
    Result(T value)
        : m_state(std::move(value))
    {
    }

    Result(Error error)
        : m_state(std::move(error))
    {
    }

    explicit operator bool() const { return std::holds_alternative<T>(m_state); }

    const T& value() const { return std::get<T>(m_state); }

    T& value() { return std::get<T>(m_state); }

    const T& operator*() const { return value(); }

    const T* operator->() const { return &value(); }

    const Error& error() const { return std::get<Error>(m_state); }

private:
    std::variant<T, Error> m_state;
};

/// Success without a value, or the error.
template <> class [[nodiscard]] Result<void>
{
public:
    Result() = default;

    Result(Error error)
        : m_error(std::move(error))
        , m_failed(true)
    {
    }

    explicit operator bool() const { return !m_failed; }

    const Error& error() const { return m_error; }

private:
    Error m_error;
    bool m_failed = false;
};
