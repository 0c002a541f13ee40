#pragma once
// The common base of the device resources that hold data: textures and buffers.

#include "Core/Reflection/IUnknown.h"

namespace Vl::Orrel::Rendering {

class IResource : public Vl::Core::Reflection::IUnknown {
public:
    enum class LockMode {
        Normal = 1, // keep the contents
        Discard = 2 // the old contents may be thrown away (rewritten every draw)
    };

    // Slot 0: a usage hint; devices may ignore it.
    virtual void Hint(int hint) = 0;
    // Slot 1: vertex buffers and streams their vertex count, primitive buffers their primitive
    // count, textures 0.
    virtual int GetCount() const = 0;
};

} // namespace Vl::Orrel::Rendering
