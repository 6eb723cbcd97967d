#pragma once
// How the program's heap gives memory back to the system. By default glibc
// maps every block of 128 KB and more afresh (raising that bound as blocks
// are freed) and returns the free top of the heap soon: an action that
// builds and drops megabytes each time, such as opening a large batch in
// the viewer, then pays a page fault for every page it touches, and on a
// virtual machine that cost can double the action's time from one run of
// the program to the next. Called once, first thing in main.

// Blocks up to 32 MB come from the heap, and up to 64 MB of freed memory
// at its top is kept for reuse. False when the C library refused.
bool KeepHeapForReuse();
