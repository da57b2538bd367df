/*
 * Advances a suspended coroutine: Tick checks the wait its awaiter left in the promise against the
 * given times and resumes it when that is over.
 */
#include "runtime/core/routine.h"

#include "runtime/core/time.h"

namespace rh {

namespace detail {
double GameNow() { return Time::Now(); }
double RealNow() { return Time::RealSinceStart(); }
}  // namespace detail

void Routine::Resume() {
  if (!h_ || h_.done()) return;
  // Cleared before resuming, because the coroutine stores its next wait during resume().
  h_.promise().wait = WaitKind::None;
  h_.resume();
}

bool Routine::Tick(double gameTime, double realTime) {
  if (done()) return false;
  auto& p = h_.promise();
  bool ready = false;
  switch (p.wait) {
    case WaitKind::None:
    case WaitKind::Frame: ready = true; break;
    case WaitKind::GameSeconds: ready = gameTime >= p.until; break;
    case WaitKind::RealSeconds: ready = realTime >= p.until; break;
    // An empty condition is never ready.
    case WaitKind::Until: ready = p.condition && p.condition(); break;
  }
  if (ready) Resume();
  return !done();
}

}  // namespace rh
