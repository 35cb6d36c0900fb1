#pragma once
// Routine: a C++20 coroutine the scheduler resumes once per frame.
//   Routine Fade() { for (...) { step(); co_await NextFrame{}; } co_await WaitSeconds{1.0}; }
#include <coroutine>
#include <cstddef>
#include <exception>
#include <utility>

namespace Engine {

/// Suspends a routine until the next frame.
struct NextFrame {};
/// Suspends a routine until that many seconds of game time have passed.
struct WaitSeconds {
    double seconds;
};

class Routine {
public:
    struct promise_type {
        double resumeAt = 0;  // game time before which the routine stays suspended
        bool waitTime = false;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }
        std::suspend_always await_transform(NextFrame) {
            waitTime = false;
            return {};
        }
        std::suspend_always await_transform(WaitSeconds w);
        /// Routine frames come from a small per-thread pool of earlier frames of the same size class.
        static void* operator new(std::size_t size);
        static void operator delete(void* frame, std::size_t size) noexcept;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle_); }
    bool Done() const { return !handle_ || handle_.done(); }
    /// Resumes once unless it waits for a later game time; rethrows a failure of the routine.
    void Resume(double now);
    /// Makes the calling thread's spare routine frames now (the scheduler does, as its runtime is
    /// made), so that the first routines started in play do not allocate.
    static void PrepareFrames();

private:
    explicit Routine(Handle h) : handle_(h) {}
    void Reset() {
        if (handle_) handle_.destroy();
        handle_ = {};
    }
    Handle handle_;
};

}  // namespace Engine
