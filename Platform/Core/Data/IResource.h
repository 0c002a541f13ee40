#pragma once
// A resource of the resource manager: something loaded from a location (an image, an art asset),
// shared by everyone who names the same location.

#include "Core/Reflection/IUnknown.h"

#include <string>
#include <vector>

namespace Vl::Core::Data {

class IResource : public Reflection::IUnknown {
public:
    // Slot 0: the file extensions (without dot, compared exactly) this kind of resource reads.
    virtual const std::vector<std::string>& GetExtensions() const = 0;
    // Slot 1: the size in bytes of what is loaded; 0 when nothing is.
    virtual int GetSize() const = 0;
    // Slot 2: stores the location; loads nothing.
    virtual void Create(const std::string& fileName) = 0;
    // Slot 3: loads from the stored location; throws Vl::Core::Debug::Exception on failure.
    virtual void Load() = 0;
    // Slot 4: frees what is loaded.
    virtual void Unload() = 0;
};

} // namespace Vl::Core::Data
