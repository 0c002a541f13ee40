#pragma once
// Memory of a size known up front that will all be written at once, such as a document's text or
// a block of its chunks. Small sizes come from the heap. Large ones are mapped with their pages
// made present in one step: touching fresh pages one by one takes a fault each, which costs more
// than the work done on the page (much more on virtual machines).

#include <cstddef>

namespace Vl::Core::Data {

class BulkMemory {
public:
    // Sizes from this one up are mapped.
    static constexpr std::size_t MappedSize = std::size_t(8) << 20;

    // bytes of memory (at least one byte's worth), aligned for any scalar; throws std::bad_alloc.
    static void* Allocate(std::size_t bytes);
    // Gives back memory of Allocate, with the same size.
    static void Free(void* memory, std::size_t bytes);
};

} // namespace Vl::Core::Data
