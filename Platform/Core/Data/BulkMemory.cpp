/*
 * Allocate and Free choose between the heap and a mapping by the same size test, so Free must get
 * the size given to Allocate. A zero-byte request takes one heap byte.
 */
#include "Core/Data/BulkMemory.h"

#include <sys/mman.h>

#include <new>

namespace Vl::Core::Data {

void* BulkMemory::Allocate(std::size_t bytes)
{
    if (bytes < MappedSize) {
        return ::operator new(bytes == 0 ? 1 : bytes);
    }
    // MAP_POPULATE makes the pages present before the pointer is returned.
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (memory == MAP_FAILED) {
        throw std::bad_alloc();
    }
    return memory;
}

void BulkMemory::Free(void* memory, std::size_t bytes)
{
    if (!memory) {
        return;
    }
    if (bytes < MappedSize) {
        ::operator delete(memory);
    } else {
        munmap(memory, bytes);
    }
}

} // namespace Vl::Core::Data
