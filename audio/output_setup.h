// What the sound output sets up before the program starts its threads.
#pragma once

namespace tavro::audio {

// SDL connects to the desktop's session bus the first time it is initialised. With no
// bus address in the environment, libdbus looks for a bus by forking and running
// dbus-launch, and the forked child runs code that takes locks (it allocates) before it
// executes the helper: in a program whose other threads may hold those locks at the
// fork, the child can wait forever, and with it the output's opening. Called first
// thing in main, while the program has its one thread, this makes that connection
// there, once: the output's opening on a thread of its own then finds it made, or
// known to be missing, and forks nothing. With a bus address in the environment the
// connection is a plain connect, safe on any thread, and this does nothing.
void connectOutputToSessionBusBeforeThreads();

// Lets go of what the output keeps for the calling thread (SDL's error text, kept per
// thread that called the layer). A thread of the program's own that called the layer calls
// this before it ends, so that nothing of it outlives the thread.
void releaseOutputStateOfThisThread();

}  // namespace tavro::audio
