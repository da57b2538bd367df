#pragma once
// Routines: functions that wait and resume, written as C++ coroutines.
//
//   Routine Blink() { while (true) { lamp = !lamp; co_await WaitSeconds(0.5f); } }
//   StartRoutine(Blink());
//
// A routine runs from StartRoutine until its first wait, then resumes in the frame's routine
// phase (after the per-frame callbacks) once its wait is over. It ends with its owner component
// (destroyed, or its object deactivated) or with StopAllRoutines.
#include <coroutine>
#include <exception>
#include <functional>
#include <utility>

namespace rh {

enum class WaitKind { None, Frame, GameSeconds, RealSeconds, Until };

class Routine {
 public:
  struct promise_type {
    WaitKind wait = WaitKind::None;
    double until = 0;  // game or real time at which the wait ends
    std::function<bool()> condition;
    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : h_(h) {}
  Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      destroy();
      h_ = std::exchange(o.h_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { destroy(); }

  bool done() const { return !h_ || h_.done(); }
  // Resumes when the wait is over; returns false once finished.
  bool Tick(double gameTime, double realTime);
  void Resume();

 private:
  void destroy() {
    if (h_) h_.destroy();
    h_ = {};
  }
  Handle h_;
};

namespace detail {
double GameNow();
double RealNow();
}  // namespace detail

// Waits this many seconds of game time (frozen while the time scale is 0).
struct WaitSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = WaitKind::GameSeconds;
    h.promise().until = detail::GameNow() + seconds;
  }
  void await_resume() const noexcept {}
};

// Waits this many seconds of real time, whatever the time scale.
struct WaitRealSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept {
    h.promise().wait = WaitKind::RealSeconds;
    h.promise().until = detail::RealNow() + seconds;
  }
  void await_resume() const noexcept {}
};

// Waits until the next frame's routine phase.
struct WaitFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept { h.promise().wait = WaitKind::Frame; }
  void await_resume() const noexcept {}
};

// Waits until the condition holds (checked once per frame).
struct WaitUntil {
  std::function<bool()> condition;
  bool await_ready() const { return condition(); }
  void await_suspend(Routine::Handle h) const {
    h.promise().wait = WaitKind::Until;
    h.promise().condition = condition;
  }
  void await_resume() const noexcept {}
};

}  // namespace rh
