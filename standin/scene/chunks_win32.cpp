// The chunks of large blocks on Windows: ordinary heap memory.
#ifdef _WIN32

#  include "chunks.h"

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
