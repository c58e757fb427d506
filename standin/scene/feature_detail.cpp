// The memory of the features' details (FeatureDetail, model.h): slots of one size carved in
// order from slabs that double from 64 slots up to a chunk's worth (chunks.h), then are each a
// chunk; a slot given back is taken again first. A scene's details then lie side by side in
// the order they were made, a large scene's in chunks backed by huge pages (the page faults of
// fresh 4 KiB pages were a sixth of a load at a million: docs/performance.md), a small scene's
// in a few small slabs; a scene thrown away leaves its slots, already in memory, to the next load. Where
// chunks are heap memory (Windows, AddressSanitizer, which then checks every access) each
// detail is an allocation of its own.
#include "model.h"

#include <cassert>
#include <mutex>
#include <new>

#include "chunks.h"

#ifdef STANDIN_HEAP_CHUNKS

void *FeatureDetail::operator new(std::size_t size)
{
    return ::operator new(size);
}

void FeatureDetail::operator delete(void *slot)
{
    ::operator delete(slot);
}

#else

namespace {

const std::size_t slot_bytes = sizeof(FeatureDetail);
const std::size_t first_slab = 64;                    // slots
const std::size_t chunk_slots = chunk_bytes / slot_bytes;

// Never destroyed, as the kept chunks: the models of a session may be destroyed after it as the
// process ends.
struct Slots {
    std::mutex lock;
    void *given_back = nullptr;           // a list through the slots' first bytes
    char *next = nullptr, *end = nullptr;   // what is left of the slab being carved
    std::size_t slab = first_slab;        // the next slab's slots
};

Slots &slots()
{
    static Slots *slots = new Slots;
    return *slots;
}

}   // namespace

void *FeatureDetail::operator new(std::size_t size)
{
    assert(size == slot_bytes);
    (void)size;
    Slots &s = slots();
    std::lock_guard<std::mutex> hold(s.lock);
    if (void *slot = s.given_back) {
        s.given_back = *static_cast<void **>(slot);
        return slot;
    }
    if (s.next == s.end) {
        if (s.slab < chunk_slots) {
            s.next = static_cast<char *>(::operator new(s.slab * slot_bytes));
            s.end = s.next + s.slab * slot_bytes;
            s.slab *= 2;
        } else {
            s.next = static_cast<char *>(take_chunk());
            s.end = s.next + chunk_slots * slot_bytes;
        }
    }
    void *slot = s.next;
    s.next += slot_bytes;
    return slot;
}

void FeatureDetail::operator delete(void *slot)
{
    if (!slot)
        return;
    Slots &s = slots();
    std::lock_guard<std::mutex> hold(s.lock);
    *static_cast<void **>(slot) = s.given_back;
    s.given_back = slot;
}

#endif
