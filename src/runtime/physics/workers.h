#pragma once
// A few threads that share the iterations of a loop with the thread that runs it (not for game
// code): the physics step works out the cars' wheels side by side.
#include <cstddef>
#include <functional>

namespace rh::physics_detail {

// Calls fn(i) once for every i below n, spread over the workers and the calling thread, and
// returns when every call has returned. The calls run in any order and at the same time: each
// must write only what no other call reads or writes.
void ParallelFor(size_t n, const std::function<void(size_t)>& fn);

// Tells sleeping workers that a ParallelFor comes soon, so that they are awake for it.
void AlertWorkers();

// How many threads help the caller: none unless set (every call runs on the caller); -1 takes
// one less than the processors this process may run on, at most three.
void SetWorkerThreads(int count);
int WorkerThreads();

}  // namespace rh::physics_detail
