#include "board/server/process_resources.h"

#include <malloc.h>
#include <sys/resource.h>

namespace board {

void raise_descriptor_limit() {
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur >= files.rlim_max) return;
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
}

void tune_allocator() {
    // A fixed threshold: glibc otherwise raises it to the size of each
    // mapped block freed, and later bodies of that size stay in the heap.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
}

void give_back_memory() { malloc_trim(0); }

}  // namespace board
