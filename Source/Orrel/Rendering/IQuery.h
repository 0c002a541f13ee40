#pragma once
// An occlusion query: counts the pixels that pass the depth test between Start and End.

#include "Core/Reflection/IUnknown.h"

#include <boost/any.hpp>

namespace Vl::Orrel::Rendering {

class IQuery : public Vl::Core::Reflection::IUnknown {
public:
    // Slot 0: begins counting in the draws that follow.
    virtual void Start() = 0;
    // Slot 1: ends the counting.
    virtual void End() = 0;
    // Slot 2: true when the count is available (a device may flush once to get it); always
    // false on a device without occlusion queries.
    virtual bool IsReady() = 0;
    // Slot 3: the count as an unsigned int; 100000 on a device without occlusion queries.
    // Read only after IsReady answered true.
    virtual boost::any GetResult() = 0;
};

} // namespace Vl::Orrel::Rendering
