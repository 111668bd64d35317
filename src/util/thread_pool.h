// The library's worker threads.  A parallel loop hands out its tasks one at
// a time from a shared counter; the calling thread takes tasks too, and
// waits only for tasks that another thread has taken.  A worker that the
// system has not yet run when the tasks run out takes none, so the caller
// never waits for a thread that never started: on cores that other
// programs keep busy the loop runs at the speed of the threads that do run,
// at worst the calling thread's alone.  Between loops a worker spins for a
// few tens of microseconds and then sleeps, giving its core back.
//
// Worker threads never call into R.  A loop started inside a task (on a
// worker, or on the caller while it runs a task) runs on its own thread, as
// does a loop started while another thread's loop holds the pool.
#ifndef ONDO_UTIL_THREAD_POOL_H
#define ONDO_UTIL_THREAD_POOL_H

namespace ondo {

using TaskFunction = void (*)(const void *context, int task);
using WaitFunction = void (*)(const void *context);

// Calls task(context, i) for i = 0 .. count-1, each once, on at most
// `threads` threads, the calling thread among them; returns when all have
// returned.  While the calling thread waits for tasks that other threads
// hold, it calls wait(wait_context) every few milliseconds, when given.
void run_tasks(int count, int threads, TaskFunction task, const void *context,
               WaitFunction wait = nullptr,
               const void *wait_context = nullptr) noexcept;

// Whether this thread runs a task of run_tasks() now (or is a worker).
bool inside_task() noexcept;

// Whether this thread is not one of the pool's workers.
bool on_calling_thread() noexcept;

// Ends the pool's use in a child forked from a process that had workers:
// their threads did not survive the fork.
void forget_workers_after_fork() noexcept;

}  // namespace ondo

#endif
