// Memory for large blocks (blocks.h): chunks of chunk_bytes, aligned to their size. On POSIX
// the kernel is asked to back each with one huge page, so a million features fault in a
// hundred times instead of 60,000 times (a sixth of a large load's time on a virtual machine);
// on Windows, and under AddressSanitizer, which then checks every access, a chunk is ordinary
// heap memory. A chunk given back is kept for the next take: the next load finds it already in
// memory. chunks_mapped.cpp (POSIX), chunks_heap.cpp (elsewhere, and under the sanitizer).
#ifndef STANDIN_CHUNKS_H
#define STANDIN_CHUNKS_H

#include <cstddef>

#include "api.h"

#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__)
#  define STANDIN_HEAP_CHUNKS 1
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define STANDIN_HEAP_CHUNKS 1
#  endif
#endif

const std::size_t chunk_bytes = std::size_t(2) << 20;
STANDIN_API void *take_chunk();
STANDIN_API void give_back_chunk(void *chunk);

#endif
