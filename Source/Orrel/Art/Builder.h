#pragma once
// The art builder: the programming interface through which art enters the engine. A caller
// describes one mesh at a time (materials, polygons with per-vertex attributes, bones with
// tracks) and ends it to receive one prepared variable set per material.
//
// One process-wide build state, unguarded: one mesh is built at a time, on one thread. Call
// order: BeginMesh; any mix of BeginMaterial, AddTexture, AddValue, polygons (BeginPrimitive,
// per vertex VertexPosition then its attribute calls, EndPrimitive) and bones (BeginBone,
// SetBoneInitialMatrix, AddBoneTrack, EndBone); then one EndMesh. Storing calls before the
// first BeginMesh of the process do nothing.

#include "Orrel/Art/IImporter.h"
#include "Orrel/Rendering/WinHandle.h"

#include "Core/Math/Matrix4x4.h"
#include "Core/Math/Vector3.h"
#include "Core/Math/Vector4.h"

#include <boost/function.hpp>
#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <string>

namespace Vl::Orrel::Animation {
class ITrack;
}

namespace Vl::Orrel::Art {

// The material that receives what is given before any BeginMaterial of a mesh.
extern const char* const PlaceholderMaterialName;

// Progress in percent; accepted by EndMesh and never called.
using ProgressFunction = boost::function<void(float)>;

// Starts a mesh: drops the previous mesh's materials; positions are transformed by transform,
// normals by its inverse transpose. name and flags take no part.
void BeginMesh(const std::string& name, const Vl::Core::Math::Matrix4x4<float>& transform,
               int flags);
// Selects the material of that name (created when needed) for what follows.
void BeginMaterial(const std::string& name);
// Records a texture of the current material under its slot: the file's base name (no directory,
// no extension); a later texture of a slot replaces the earlier one.
void AddTexture(const std::string& slot, const std::string& fileName);
// Records a value of the current material; a later value of a name wins.
void AddValue(const std::string& name, float value);
void AddValue(const std::string& name, const Vl::Core::Math::Vector4<float>& value);

// Starts a polygon (dropping one that was not ended).
void BeginPrimitive();
// Starts a vertex at the position (transformed by the mesh matrix).
void VertexPosition(const Vl::Core::Math::Vector3<float>& position);
// Attributes of the vertex started last. The normal is transformed, not normalised; a second
// normal replaces the first. Uvs and colours append one set each; weights one bone each.
void VertexNormal(const Vl::Core::Math::Vector3<float>& normal);
void VertexUv(const Vl::Core::Math::Vector3<float>& uv);
void VertexColor(const Vl::Core::Math::Vector3<float>& colour);
void VertexWeight(const std::string& boneName, float weight);
// Stores the polygon in the current material.
void EndPrimitive();

// Opens a bone of the current material; false (and the bone's data calls ignored) when a bone of
// that name was begun in this material already.
bool BeginBone(const std::string& name, const std::string& parentName);
void SetBoneInitialMatrix(const Vl::Core::Math::Matrix4x4<float>& matrix);
// The track itself (not a copy) goes into the prepared set under trackName.
void AddBoneTrack(const boost::intrusive_ptr<Vl::Orrel::Animation::ITrack>& track,
                  const std::string& trackName);
// Stores a copy of the open bone in the current material; the bone stays open, but later data
// calls change only the open bone, not the stored copy.
void EndBone();

// Prepares every material that has polygons, in ascending order of material names, and answers
// the non-empty sets. Throws Vl::Core::Debug::Exception when the vertices of one material differ
// in colour or uv set counts or a position is not finite.
VariableSetList EndMesh(ProgressFunction& progress);
// The same, appending the sets to out (the sets prepared before a throw stay appended).
void EndMesh(ProgressFunction& progress, VariableSetList& out);

class MeshChunk;
// The record of a material of the mesh built last (kept until the next BeginMesh), or null:
// its textures, values, bones and prepared lists, for tools that inspect what was built.
boost::shared_ptr<const MeshChunk> FindBuiltMaterial(const std::string& name);

// Previews are not supported here: both do nothing.
void BeginPreview(Vl::Orrel::Rendering::WinHandle window, const VariableSetList& sets);
void EndPreview();

} // namespace Vl::Orrel::Art
