#pragma once
// The compile pipeline: one variable set of an art asset becomes a compiled object of one
// shader on one device. The technique is chosen, the set is completed by the registered mesh
// preprocessors (IShaderCompiler) and the technique binds the result.

#include "Orrel/Shader/CompileDescList.h"
#include "Orrel/Shader/VariableDesc.h"

#include <boost/intrusive_ptr.hpp>
#include <boost/shared_ptr.hpp>
#include <vector>

namespace Vl::Orrel::Rendering {
class IDevice;
}

namespace Vl::Orrel::Shader {

class ICompiled;
class IShader;
class ITechnique;
class VariableSet;

// FindTechnique, Prepare with the technique's requirements, Optimize when asked, then the
// technique's Bind of the prepared set. Nothing is caught; the caller's set keeps its
// variable list whatever happens.
boost::intrusive_ptr<ICompiled> Compile(boost::intrusive_ptr<IShader>& shader,
                                        boost::shared_ptr<VariableSet>& set,
                                        boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device,
                                        int technique, bool optimize);

// The index-th of the shader's techniques that the device supports, in the shader's order;
// the first supported one when index (taken as unsigned) is not below their number. Throws
// "Unable to find a valid shader technique for the given hardware." when none is supported.
boost::intrusive_ptr<ITechnique>
FindTechnique(boost::intrusive_ptr<IShader>& shader,
              boost::intrusive_ptr<Vl::Orrel::Rendering::IDevice>& device, int index);

// A new set that holds every required description that is not External: it starts sharing
// the variables of `set` (which is never changed) and the registered preprocessors add to it
// in sweeps until nothing is missing. Its non-Shareable variables are then replaced by
// private clones. Throws "Art asset data can't be compiled to required form of shader: " (plus
// the shader's class name) when a sweep runs no preprocessor, or runs some but leaves both the
// missing list and the set's descriptions as they were (another sweep would repeat it
// forever); the missing descriptions are logged first.
boost::shared_ptr<VariableSet> Prepare(boost::shared_ptr<VariableSet>& set,
                                       const std::vector<VariableDesc>& required,
                                       const boost::intrusive_ptr<IShader>& shader);

// Returns the set it is given, unchanged.
boost::shared_ptr<VariableSet> Optimize(boost::shared_ptr<VariableSet>& set,
                                        const std::vector<VariableDesc>& descs);

} // namespace Vl::Orrel::Shader
