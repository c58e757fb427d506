// Opaque handles handed to the add-in: a serial number and a kind tag packed into the pointer
// value, never dereferenced. Serials are never reused, so a freed handle stays stale for good.
#ifndef STANDIN_HANDLES_H
#define STANDIN_HANDLES_H

#include <cstdint>

enum class HandleKind : std::uintptr_t { Model = 1, Csys, Element, Value, Elempath, Selection };

using Serial = std::uint32_t;   // 0 is never a serial

const int handle_tag_bits = 3;

template <class Handle>
Handle make_handle(HandleKind kind, Serial serial)
{
    return reinterpret_cast<Handle>((static_cast<std::uintptr_t>(serial) << handle_tag_bits) |
                                    static_cast<std::uintptr_t>(kind));
}

// The serial a handle carries, 0 when it is null or of another kind.
inline Serial handle_serial(const void *handle, HandleKind kind)
{
    auto bits = reinterpret_cast<std::uintptr_t>(handle);
    if ((bits & ((1u << handle_tag_bits) - 1)) != static_cast<std::uintptr_t>(kind))
        return 0;
    return static_cast<Serial>(bits >> handle_tag_bits);
}

#endif
