#pragma once
// One whole frame of a shader suite's universe: a root group holding one test drawable with the
// compiled objects under test, seen by one test camera, and a test object that raises the pass
// count so that a frame has two passes.

#include "Dag/SceneNodes.h"
#include "Dag/TestCompiled.h"

#include "Core/Reflection/TypeOf.h"
#include "Orrel/Dag/Universes/Universe.h"
#include "Orrel/Shader/ICompiled.h"
#include "Support/RecordingDevice.h"

#include <boost/intrusive_ptr.hpp>
#include <string>
#include <utility>
#include <vector>

namespace ShadersTest {

// A test object (tag 99, sort key 0) that, submitted in pass 0, raises the universe's pass count
// to 2; when `filtered`, pass 1 then admits only its own class.
inline DagTest::TestCompiled* PassRaiser(Vl::Orrel::Dag::Universes::Universe* universe,
                                         bool filtered = false)
{
    auto raiser = new DagTest::TestCompiled(99, 0);
    const std::string raiserName = Vl::Core::Reflection::GetTypeName<DagTest::TestCompiled>();
    raiser->onSubmit = [universe, filtered, raiserName] {
        if (universe->GetCurrentPass() == 0 && universe->GetPassCount() < 2) {
            universe->SetPassCount(2);
            if (filtered) {
                universe->SetPassList(1, {raiserName});
            }
        }
    };
    return raiser;
}

// Adds a root group with one drawable carrying the compiled objects and a test camera to the
// universe, clears the device's recorded calls and updates the universe once (0.02 s).
inline void
RunUniverseFrame(Vl::Orrel::Dag::Universes::Universe& universe, RecordingDevice& device,
                 std::vector<boost::intrusive_ptr<Vl::Orrel::Shader::ICompiled>> compiled)
{
    boost::intrusive_ptr<DagTest::TestGroup> root(new DagTest::TestGroup("root"));
    auto* drawable = root->Add(new DagTest::TestDrawable("mesh"));
    drawable->compiledObjects = std::move(compiled);
    boost::intrusive_ptr<Vl::Orrel::Dag::INode> node(root);
    universe.AddRoot(node);
    boost::intrusive_ptr<Vl::Orrel::Dag::ICamera> camera(new DagTest::TestCamera());
    universe.AddCamera(camera);

    device.ClearCalls();
    universe.Update(0.02f);
}

} // namespace ShadersTest
