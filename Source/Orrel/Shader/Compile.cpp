/*
 * Runs the compile pipeline for one shader, set and device: FindTechnique picks the technique, its
 * requirements drive Prepare, Optimize passes the set through, and the technique's Bind turns the
 * prepared set into the compiled object. Prepare works on a clone of the caller's set and hands it
 * to the registered preprocessors sweep after sweep, each replacing the working set with what it
 * returns, until nothing required is missing or a sweep achieves nothing. The helpers at the top
 * only compare and log description lists for that loop.
 */
#include "Orrel/Shader/Compile.h"

#include "Orrel/Shader/CompilerInstance.h"
#include "Orrel/Shader/ICompiled.h"
#include "Orrel/Shader/IShader.h"
#include "Orrel/Shader/IShaderCompiler.h"
#include "Orrel/Shader/ITechnique.h"
#include "Orrel/Shader/VariableSet.h"
#include "Orrel/Rendering/IDevice.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Debug/Report.h"
#include "Core/Reflection/TypeName.h"
#include "Core/Reflection/TypesImplementing.h"

#include <string>
#include <typeinfo>

namespace {

// Forty-five dashes framing the logged list of missing descriptions.
const std::string DescListRule(45, '-');

// Writes the names of the list to the log between two rules.
void DescListMessage(const std::vector<Vl::Orrel::Shader::VariableDesc>& list)
{
    VL_LOG(1, "Variable desc list:");
    VL_LOG(1, DescListRule);
    for (const Vl::Orrel::Shader::VariableDesc& desc : list) {
        VL_LOG(1, desc.Name);
    }
    VL_LOG(1, DescListRule);
    VL_LOG(1, "Variable desc list end:");
}

// Dynamic is compared on its own because operator== leaves it out.
bool HoldsSame(const std::vector<Vl::Orrel::Shader::VariableDesc>& list,
               const Vl::Orrel::Shader::VariableDesc& desc)
{
    for (const Vl::Orrel::Shader::VariableDesc& entry : list) {
        if (entry == desc && entry.Dynamic == desc.Dynamic) {
            return true;
        }
    }
    return false;
}

// The same descriptions, Dynamic flags included, in any order and number: all that decides
// which preprocessors a sweep runs.
bool SameDescriptions(const std::vector<Vl::Orrel::Shader::VariableDesc>& a,
                      const std::vector<Vl::Orrel::Shader::VariableDesc>& b)
{
    // Checked both ways with counts ignored, so {A, A} and {A} count as the same.
    for (const Vl::Orrel::Shader::VariableDesc& desc : a) {
        if (!HoldsSame(b, desc)) {
            return false;
        }
    }
    for (const Vl::Orrel::Shader::VariableDesc& desc : b) {
        if (!HoldsSame(a, desc)) {
            return false;
        }
    }
    return true;
}

} // namespace

namespace Vl::Orrel::Shader {

using Vl::Orrel::Rendering::IDevice;

boost::intrusive_ptr<ICompiled> Compile(boost::intrusive_ptr<IShader>& shader,
                                        boost::shared_ptr<VariableSet>& set,
                                        boost::intrusive_ptr<IDevice>& device, int technique,
                                        bool optimize)
{
    // Throws before anything is prepared when the device supports none of the techniques.
    boost::intrusive_ptr<ITechnique> chosen = FindTechnique(shader, device, technique);
    const std::vector<VariableDesc> required = chosen->GetRequirements();
    boost::shared_ptr<VariableSet> prepared = Prepare(set, required, shader);
    if (optimize) {
        prepared = Optimize(prepared, required);
    }
    return chosen->Bind(prepared, device);
}

boost::intrusive_ptr<ITechnique> FindTechnique(boost::intrusive_ptr<IShader>& shader,
                                               boost::intrusive_ptr<IDevice>& device, int index)
{
    std::vector<boost::intrusive_ptr<ITechnique>> supported;
    if (shader) {
        for (const boost::intrusive_ptr<ITechnique>& technique : shader->GetTechniques()) {
            if (technique && technique->IsSupported(device)) {
                supported.push_back(technique);
            }
        }
    }
    if (supported.empty()) {
        VL_THROW_AT("Orrel\\Shader\\Utility", 130,
                    "Unable to find a valid shader technique for the given hardware.");
    }
    // A negative index becomes a huge unsigned value (-1 gives 4294967295 with a 32-bit unsigned
    // int) and falls back to the first supported technique; index 2 with three supported picks the
    // third.
    const unsigned int position = static_cast<unsigned int>(index);
    return position < supported.size() ? supported[position] : supported.front();
}

boost::shared_ptr<VariableSet> Prepare(boost::shared_ptr<VariableSet>& set,
                                       const std::vector<VariableDesc>& required,
                                       const boost::intrusive_ptr<IShader>& shader)
{
    if (!set) {
        VL_THROW("Unable to prepare a null variable set for a shader.");
    }
    boost::shared_ptr<VariableSet> working = set->Clone(false);
    // The registry is read once, but every listed type is instantiated again in each sweep, wanted
    // or not, so a type that cannot be created throws even when none of its outputs is missing.
    const std::vector<const Vl::Core::Reflection::IType*> compilers =
        Vl::Core::Reflection::GetTypesImplementing<IShaderCompiler>();

    std::vector<VariableDesc> missing = FindMissingDescs(required, working->GetDescriptions());
    bool progress = true;
    // Stops when nothing is missing, or when a sweep ran no preprocessor or achieved nothing.
    while (!missing.empty() && progress) {
        progress = false;
        // Snapshot of the descriptions before the sweep, for the stall check after it.
        const std::vector<VariableDesc> descsBefore = working->GetDescriptions();
        for (const Vl::Core::Reflection::IType* type : compilers) {
            boost::intrusive_ptr<IShaderCompiler> compiler =
                CreateCompilerInstance<IShaderCompiler>(*type);
            bool wanted = false;
            for (const VariableDesc& output : compiler->GetOutputs()) {
                // missing is the list from the start of the sweep, so two preprocessors offering
                // the same output both run in one sweep.
                if (DescListContains(missing, output)) {
                    wanted = true;
                    break;
                }
            }
            // Inputs are checked against the current working set, so a preprocessor can use what
            // an earlier one produced in this sweep; one needing a later one's output waits for
            // the next sweep.
            if (wanted && InputsAvailable(working->GetDescriptions(), compiler->GetInputs())) {
                VL_LOG(1, "Invoking shader compiler: " + type->GetName());
                // The returned set replaces the working one; the preprocessor is given the
                // sweep-start missing list.
                working = compiler->Process(working, missing);
                if (!working) {
                    VL_THROW("Shader compiler " + type->GetName() + " returned no variable set.");
                }
                progress = true;
            }
        }
        std::vector<VariableDesc> stillMissing =
            FindMissingDescs(required, working->GetDescriptions());
        // A sweep that changed neither what is missing nor what the set holds would be
        // repeated identically forever: a preprocessor promised an output it cannot make.
        if (progress && stillMissing == missing &&
            SameDescriptions(descsBefore, working->GetDescriptions())) {
            progress = false;
        }
        missing = std::move(stillMissing);
    }

    // Descriptions can still be missing here only when the last sweep made no progress.
    if (!missing.empty()) {
        std::string message = "Art asset data can't be compiled to required form of shader: ";
        if (shader) {
            // typeid of the dereferenced shader gives its dynamic class, not IShader.
            message += Vl::Core::Reflection::ConvertCppTypename(typeid(*shader).name());
        }
        VL_LOG(1, "Due to following missing data:");
        DescListMessage(missing);
        VL_THROW(message);
    }

    // Every compiled object gets private copies of the variables that must not be shared.
    const VariableSet::VariableList snapshot = working->GetVariables();
    // Iterates over a copy because Remove and Add change the set's own list; null entries are
    // skipped and a variable whose Clone returns null stays shared.
    for (const boost::intrusive_ptr<IVariable>& variable : snapshot) {
        if (!variable || variable->GetDescription().Shareable) {
            continue;
        }
        boost::intrusive_ptr<IVariable> clone = variable->Clone();
        if (clone) {
            working->Remove(variable);
            working->Add(clone);
        }
    }
    return working;
}

boost::shared_ptr<VariableSet> Optimize(boost::shared_ptr<VariableSet>& set,
                                        const std::vector<VariableDesc>&)
{
    // The descriptions are ignored.
    return set;
}

} // namespace Vl::Orrel::Shader
