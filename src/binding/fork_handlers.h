// Forks made by R (parallel::mclapply, mcparallel, system calls through
// fork) while an interpreter runs.  The interpreter's lock and its other
// locks may be held by a Python thread at the moment of the fork; that
// thread does not exist in the child, which would wait on them for ever.
// So handlers registered with pthread_atfork run Python's own fork steps
// around every fork: before it, the forking thread takes the lock (through
// the library's counted path) and calls PyOS_BeforeFork; after it, the
// parent calls PyOS_AfterFork_Parent and the child PyOS_AfterFork_Child
// (in the child the parent's other threads are gone, and exit does not wait
// for them), and each gives the lock back.  An R function that Python
// called forks with the lock held already: the steps run without taking
// it.  Any other fork by a thread that holds the lock is Python's own
// (os.fork() runs those steps itself; subprocess's child execs at once):
// the handlers leave it alone.
#pragma once

namespace vq {

// Registers the handlers (once per process; later calls do nothing).
// Called once the interpreter runs.
void register_fork_handlers();

}  // namespace vq
