#include "Core/Reflection/RefCount.h"

namespace Vl::Core::Reflection {

unsigned long RefCount::Release() const
{
    // Releasing an object nobody holds is a counting fault of the caller; deleting it again
    // would corrupt memory, so the count stays at 0 and the object is left alone.
    if (mCount == 0) {
        return 0;
    }
    const unsigned long count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

} // namespace Vl::Core::Reflection
