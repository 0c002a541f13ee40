#pragma once
// Helpers of the scene graph tests that build actors the way the host does (properties set
// through the actor's type, then Configure) and compare vectors within a tolerance.

#include "Support/SetProperties.h"

#include "Core/Data/Chunk.h"
#include "Core/Engine/Identifier.h"
#include "Core/Math/Vector3.h"
#include "Core/Reflection/IObject.h"

#include <boost/any.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace DagTest {

using Properties = Vl::Tests::Properties;
using Vl::Tests::SetProperties;

// Creates a T, sets its properties and configures it (reload false) with the chunk.
template <class T>
boost::intrusive_ptr<T> MakeConfigured(const Properties& properties,
                                       boost::shared_ptr<Vl::Core::Data::Chunk> chunk)
{
    boost::intrusive_ptr<T> object(new T());
    SetProperties(*object, properties);
    object->Configure(chunk, false);
    return object;
}

inline boost::any Id(const char* text)
{
    return boost::any(Vl::Core::Engine::Identifier(text));
}

// Component-wise comparison within a tolerance, with the components in the failure message.
inline ::testing::AssertionResult VectorNear(const Vl::Core::Math::Vector3<float>& actual,
                                             const Vl::Core::Math::Vector3<float>& expected,
                                             float tolerance = 1e-5f)
{
    if (std::fabs(actual.x - expected.x) <= tolerance &&
        std::fabs(actual.y - expected.y) <= tolerance &&
        std::fabs(actual.z - expected.z) <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z
                                         << "), expected (" << expected.x << ", " << expected.y
                                         << ", " << expected.z << ")";
}

} // namespace DagTest
