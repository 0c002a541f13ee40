#pragma once
// The universe of one shader class: process-wide, shared by every shader and compiled object
// of that class, written by the shader of the class configured last.

#include "Core/Engine/Identifier.h"

#include <boost/intrusive_ptr.hpp>

namespace Vl::Orrel::Dag {
class IUniverse;
}

namespace Vl::Orrel::Shader::Shaders {

class ClassUniverse {
public:
    ClassUniverse();
    ClassUniverse(const ClassUniverse&) = delete;
    ClassUniverse& operator=(const ClassUniverse&) = delete;
    ~ClassUniverse();

    // Universe binding: when a live actor has the identifier, the class universe becomes that
    // actor's IUniverse (null when the actor is no universe); otherwise it stays as it was.
    void Bind(const Vl::Core::Engine::Identifier& universe);

    // First-pass gate: true while the class universe renders pass 0. A class without a
    // universe (none configured, or the actor named was no universe) cannot tell the pass and
    // answers true: its objects submit in every pass and the universe's pass filter decides.
    bool IsFirstPass() const;

    // The universe, or null.
    const boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse>& Get() const { return mUniverse; }
    // Replaces the universe (null empties it).
    void Set(const boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse>& universe);

    // Empties every class universe of the process. The universes hold a scene (its cameras and
    // what plug-ins hung on them) for as long as the engine library is loaded; the owner of the
    // scene lets them go with it, before any library is unloaded.
    static void ForgetAll();

private:
    boost::intrusive_ptr<Vl::Orrel::Dag::IUniverse> mUniverse;
};

} // namespace Vl::Orrel::Shader::Shaders
