/*
 * Each kind struct pairs an interpolator type, named Interp, with a static Make that builds a
 * shared key at a given time from a Random source. Typed tests call Kind::Make and use
 * Kind::Interp, so one test body runs for every kind listed in AllInterpolatorKinds. Translation
 * values come from Random::Vector(10) and rotations from Random::Rotation.
 */
#pragma once
// The six interpolators with a maker of random keys of each one's key class, for typed tests.

#include "Core/Math/InterpolatorBezier.h"
#include "Core/Math/InterpolatorLinear.h"
#include "Core/Math/InterpolatorTCB.h"

#include "Math/MathTestSupport.h"

#include <boost/make_shared.hpp>

namespace Vl::Core::Math::Testing {

struct LinearTranslation {
    using Interp = InterpolatorLinear<float, Vec3>;
    static Interp::KeyPtr Make(float time, Random& r)
    {
        return boost::make_shared<Interp::Key>(time, r.Vector(10));
    }
};

struct LinearRotation {
    using Interp = InterpolatorLinear<float, Quat>;
    static Interp::KeyPtr Make(float time, Random& r)
    {
        return boost::make_shared<Interp::Key>(time, r.Rotation());
    }
};

struct TCBTranslation {
    using Interp = InterpolatorTCB<float, Vec3>;
    static Interp::KeyPtr Make(float time, Random& r)
    {
        // The arguments are time, value, tension, continuity, bias, ease-from and ease-to. The
        // first three parameters vary over [-1, 1] and the two eases over [0, 1].
        return boost::make_shared<Interp::Key>(time, r.Vector(10), r.Uniform(-1, 1),
                                               r.Uniform(-1, 1), r.Uniform(-1, 1),
                                               r.Uniform(0, 1), r.Uniform(0, 1));
    }
};

struct TCBRotation {
    using Interp = InterpolatorTCB<float, Quat>;
    static Interp::KeyPtr Make(float time, Random& r)
    {
        // Rotation keys use fixed parameters, tension 0.5 and zero continuity, bias and eases, so
        // only time and value vary.
        return boost::make_shared<Interp::Key>(time, r.Rotation(), 0.5f, 0.0f, 0.0f, 0.0f, 0.0f);
    }
};

struct BezierTranslation {
    using Interp = InterpolatorBezier<float, Vec3>;
    static Interp::KeyPtr Make(float time, Random& r)
    {
        // The arguments are value, incoming control and outgoing control, each an independent
        // random vector.
        return boost::make_shared<Interp::Key>(time, r.Vector(10), r.Vector(10), r.Vector(10));
    }
};

struct BezierRotation {
    using Interp = InterpolatorBezier<float, Quat>;
    static Interp::KeyPtr Make(float time, Random& r)
    {
        // Bezier rotation keys take only a time and a value.
        return boost::make_shared<Interp::Key>(time, r.Rotation());
    }
};

using AllInterpolatorKinds = ::testing::Types<LinearTranslation, LinearRotation, TCBTranslation,
                                              TCBRotation, BezierTranslation, BezierRotation>;

} // namespace Vl::Core::Math::Testing
