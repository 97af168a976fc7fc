#pragma once

#include <utility>

namespace kw {

// Holds an object in its update state for a scope: BeginUpdate now, EndUpdate however the
// scope is left, so the object reports its changes once and never stays in the update state
// after an exception.
template <typename T>
class UpdateGuard {
public:
    explicit UpdateGuard(T& object) : m_object(object) { m_object.BeginUpdate(); }
    ~UpdateGuard() { m_object.EndUpdate(); }
    UpdateGuard(const UpdateGuard&) = delete;
    UpdateGuard& operator=(const UpdateGuard&) = delete;

private:
    T& m_object;
};

// One level of a recursive descent (components nested in a stream, parentheses nested in an
// expression): the depth counts the levels open around the guard. A level past the limit is
// refused with the exception tooDeep throws, before anything of it is read, so hostile input
// cannot exhaust the stack.
class NestingGuard {
public:
    template <typename TooDeep>
    NestingGuard(int& depth, int limit, TooDeep&& tooDeep) : m_depth(depth) {
        if (m_depth >= limit)
            tooDeep();
        ++m_depth;
    }
    ~NestingGuard() { --m_depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;

private:
    int& m_depth;
};

// Runs an action however the scope is left, so that cleanup is written once for the normal
// way out and for an exception. The action must not throw.
template <typename Action>
class ScopeExit {
public:
    explicit ScopeExit(Action action) : m_action(std::move(action)) {}
    ~ScopeExit() { m_action(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Action m_action;
};

} // namespace kw
