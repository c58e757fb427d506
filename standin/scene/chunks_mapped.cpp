// The chunks of large blocks on POSIX: each mapped on its own, aligned to its size, the kernel
// asked to back it with one huge page (mmap, madvise). Under AddressSanitizer they are heap
// memory instead (chunks_heap.cpp).
#include "chunks.h"

#ifndef STANDIN_HEAP_CHUNKS

#  include <sys/mman.h>

#  include <cstdint>
#  include <mutex>
#  include <new>
#  include <vector>

namespace {

// The chunks given back. Never destroyed: the models of a session, which give theirs back,
// may be destroyed after it as the process ends.
struct KeptChunks {
    std::mutex lock;
    std::vector<void *> chunks;
};

KeptChunks &kept()
{
    static KeptChunks *kept = new KeptChunks;
    return *kept;
}

}   // namespace

void *take_chunk()
{
    {
        KeptChunks &k = kept();
        std::lock_guard<std::mutex> hold(k.lock);
        if (!k.chunks.empty()) {
            void *chunk = k.chunks.back();
            k.chunks.pop_back();
            return chunk;
        }
    }
    // twice the size mapped, then what lies outside the aligned chunk unmapped
    void *mapped =
        mmap(nullptr, 2 * chunk_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    std::uintptr_t begin = reinterpret_cast<std::uintptr_t>(mapped);
    std::uintptr_t start = (begin + chunk_bytes - 1) & ~(std::uintptr_t(chunk_bytes) - 1);
    if (start > begin)
        munmap(mapped, start - begin);
    if (begin + 2 * chunk_bytes > start + chunk_bytes)
        munmap(reinterpret_cast<void *>(start + chunk_bytes),
               begin + 2 * chunk_bytes - start - chunk_bytes);
    void *chunk = reinterpret_cast<void *>(start);
    madvise(chunk, chunk_bytes, MADV_HUGEPAGE);   // a hint: without it, ordinary pages
    return chunk;
}

void give_back_chunk(void *chunk)
{
    KeptChunks &k = kept();
    std::lock_guard<std::mutex> hold(k.lock);
    k.chunks.push_back(chunk);
}

#endif
