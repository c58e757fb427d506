// The chunks of large blocks as ordinary heap memory: on Windows, and under AddressSanitizer,
// which then checks every access.
#include "chunks.h"

#ifdef STANDIN_HEAP_CHUNKS

#  include <new>

void *take_chunk()
{
    return ::operator new(chunk_bytes);
}

void give_back_chunk(void *chunk)
{
    ::operator delete(chunk);
}

#endif
