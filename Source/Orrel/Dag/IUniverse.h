#pragma once
// The universe as scene objects, shaders and plug-ins see it: scene roots, cameras, the render
// passes of the current frame and ray queries.

#include "Orrel/Dag/Export.h"

#include "Core/Math/Vector3.h"
#include "Core/Reflection/IUnknown.h"

#include <boost/intrusive_ptr.hpp>
#include <set>
#include <string>
#include <vector>

namespace Vl::Orrel::Dag {

class ICamera;
class INode;
class ISceneVisitor;

class VL_DAG_API IUniverse : public Vl::Core::Reflection::IUnknown {
public:
    // Appends a root (no test for duplicates or null).
    virtual void AddRoot(boost::intrusive_ptr<INode>& root) = 0;
    virtual int GetRootCount() = 0;
    // The caller keeps the index within 0 .. GetRootCount() - 1.
    virtual boost::intrusive_ptr<INode>& GetRoot(int index) = 0;
    // Replace or remove by index; an index of 0 or less, or not below the count, is ignored.
    virtual void SetRoot(boost::intrusive_ptr<INode>& root, int index) = 0;
    virtual void RemoveRoot(int index) = 0;
    // Resets the chain link and walks each root with the visitor, in root order.
    virtual void Visit(boost::intrusive_ptr<ISceneVisitor>& visitor) = 0;
    // Appends a camera (no test for duplicates or null).
    virtual void AddCamera(boost::intrusive_ptr<ICamera>& camera) = 0;
    // Renders one pass for one camera into the bound device.
    virtual void RenderPass(boost::intrusive_ptr<ICamera>& camera, int pass) = 0;
    // The pass being rendered (0 for the first).
    virtual int GetCurrentPass() = 0;
    // Passes of the current frame: 1 at the start of every frame, raised by compiled objects.
    virtual int GetPassCount() = 0;
    // Resizes the pass lists to `count` (callers pass 1 or more).
    virtual void SetPassCount(int count) = 0;
    virtual void ClearPassLists() = 0;
    // The pass must be below the pass count; another index is rejected with an exception.
    virtual void ClearPassList(int pass) = 0;
    // The compiled-object class names (converted type names) that the pass admits; an empty list
    // admits every class. The pass must be below the pass count.
    virtual void SetPassList(int pass, const std::set<std::string>& names) = 0;
    // The world-space points where the ray meets the scene (empty when it meets nothing).
    virtual const std::vector<Vl::Core::Math::Vector3<float>>&
    RayQuery(const Vl::Core::Math::Vector3<float>& origin,
             const Vl::Core::Math::Vector3<float>& direction) = 0;
};

} // namespace Vl::Orrel::Dag
