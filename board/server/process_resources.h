#pragma once
// What the server asks of the process it runs in: descriptors for every
// connection it takes, and memory given back to the system once a flood of
// requests has passed.

namespace board {

// The limit on open files raised to its hard limit, so that the bound on
// connections, not the default soft limit of 1024 descriptors, decides.
void raise_descriptor_limit();
// Before the threads start: blocks of 64 KiB and more (request bodies and
// what is made from them) are mapped on their own and unmapped when freed,
// whatever sizes came before, so a flood of large bodies leaves no heap
// behind it.
void tune_allocator();
// Gives the free memory of every heap back to the system.
void give_back_memory();

}  // namespace board
