/*
 * Models a compiled program from a ProgramScript: it holds the script's pass count, its parameter
 * descriptions keyed by name and, for a vertex program, its vertex elements. Begin of a valid pass
 * makes the program the context's active vertex or fragment program. SetParameter copies the
 * caller's values through Copy, records the copy and keeps it through Store for GetValue, while
 * SetTextureFilter keeps the filter of texture parameters for GetFilter. The interface calls
 * record themselves in the shared DeviceContext.
 */
#include "Support/RecordingProgram.h"

#include "Core/Debug/Exception.h"
#include "Support/DeviceContext.h"

#include <algorithm>
#include <string>

namespace Vl::TestSupport {

using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector4;
using Vl::Orrel::Rendering::ITexture;
using Vl::Orrel::Rendering::MaxParameterMatrices;
using Vl::Orrel::Rendering::ParameterDesc;
using Vl::Orrel::Rendering::ParameterType;
using Vl::Orrel::Rendering::VertexElement;

RecordingProgram::RecordingProgram(boost::shared_ptr<DeviceContext> context, Type type,
                                   std::string source, const ProgramScript& script)
    : mContext(std::move(context)),
      mType(type),
      mSource(std::move(source)),
      mPassCount(script.passCount)
{
    if (type == Type::Vertex) {
        // A fragment program reports no vertex elements.
        mElements = script.elements;
    }
    for (const ParameterDesc& desc : script.parameters) {
        // A name given twice in the script keeps its last description.
        mParameters[desc.name] = desc;
    }
    ++mContext->liveResources;
}

RecordingProgram::~RecordingProgram()
{
    // Both pointers are checked so the context never keeps a destroyed program active.
    if (mContext->vertexProgram == this) {
        mContext->vertexProgram = nullptr;
    }
    if (mContext->fragmentProgram == this) {
        mContext->fragmentProgram = nullptr;
    }
    --mContext->liveResources;
}

RecordingProgram::Type RecordingProgram::GetType() const
{
    mContext->Record(DeviceMethod::ProgramGetType, this);
    return mType;
}

const std::vector<VertexElement>& RecordingProgram::GetVertexElements() const
{
    mContext->Record(DeviceMethod::ProgramGetVertexElements, this);
    return mElements;
}

int RecordingProgram::GetPassCount() const
{
    mContext->Record(DeviceMethod::ProgramGetPassCount, this);
    return mPassCount;
}

void RecordingProgram::Begin(int pass)
{
    mContext->Record(DeviceMethod::ProgramBegin, this, {pass});
    // An invalid pass is recorded and logged but leaves the active program as it was; with 3
    // passes, only passes 0 to 2 are valid.
    if (pass < 0 || pass >= mPassCount) {
        DeviceContext::Fail(__PRETTY_FUNCTION__, "Begin of pass " + std::to_string(pass) +
                                                     " of a program with " +
                                                     std::to_string(mPassCount));
        return;
    }
    (mType == Type::Vertex ? mContext->vertexProgram : mContext->fragmentProgram) = this;
}

void RecordingProgram::End()
{
    // End only records, so the program stays active until another Begin or its destruction.
    mContext->Record(DeviceMethod::ProgramEnd, this);
}

const std::map<std::string, ParameterDesc>& RecordingProgram::GetParameters() const
{
    mContext->Record(DeviceMethod::ProgramGetParameters, this);
    return mParameters;
}

void RecordingProgram::SetParameter(const std::string& name, boost::any& value)
{
    const auto found = mParameters.find(name);
    // An unknown name is recorded with an empty value and nothing is stored.
    if (found == mParameters.end()) {
        mContext->Record(DeviceMethod::ProgramSetParameterByName, this, {name, ParameterValue()});
        return;
    }
    const ParameterValue copy = Copy(found->second, value);
    // Recording comes before Store, so the call log shows even a copy that is not kept.
    mContext->Record(DeviceMethod::ProgramSetParameterByName, this, {name, copy});
    Store(found->second, copy);
}

// The description is used as passed, not looked up, so a value is stored under desc.name even when
// the script never declared it.
void RecordingProgram::SetParameter(const ParameterDesc& desc, boost::any& value)
{
    const ParameterValue copy = Copy(desc, value);
    mContext->Record(DeviceMethod::ProgramSetParameter, this, {desc, copy});
    Store(desc, copy);
}

// Reads the pointer type that desc.type names; boost::any_cast throws boost::bad_any_cast when
// value holds another type.
ParameterValue RecordingProgram::Copy(const ParameterDesc& desc, boost::any& value) const
{
    ParameterValue copy;
    // A negative count is treated as 0 and copies no floats.
    const int count = std::max(desc.count, 0);
    const auto copyFloats = [&](const float* first, int perElement) {
        if (first == nullptr) {
            DeviceContext::Fail(__PRETTY_FUNCTION__, "null value for parameter " + desc.name);
            return;
        }
        copy.type = desc.type;
        copy.count = count;
        copy.floats.assign(first, first + std::size_t(count) * std::size_t(perElement));
    };
    switch (desc.type) {
    case ParameterType::Float:
        copyFloats(boost::any_cast<float*>(value), 1);
        break;
    case ParameterType::Float4: {
        Vector4<float>* first = boost::any_cast<Vector4<float>*>(value);
        // Vectors are read as count * 4 contiguous floats from the first x, so count 3 copies 12
        // floats.
        copyFloats(first != nullptr ? &first->x : nullptr, 4);
        break;
    }
    case ParameterType::Float4x4: {
        // The limit is checked before the pointer, so too many matrices throw even when the
        // pointer is null.
        if (count > MaxParameterMatrices) {
            VL_THROW("Unable to set that many matrices to CG Shader, compile limit");
        }
        Matrix4x4<float>* first = boost::any_cast<Matrix4x4<float>*>(value);
        // count 2 copies 32 floats from the first matrix's m.
        copyFloats(first != nullptr ? first->m : nullptr, 16);
        break;
    }
    case ParameterType::Texture:
        copy.type = desc.type;
        copy.count = 1;
        // A texture is always one value; a null pointer is copied here and then dropped by Store.
        copy.texture = boost::any_cast<boost::intrusive_ptr<ITexture>>(value);
        break;
    default:
        DeviceContext::Fail(__PRETTY_FUNCTION__, "parameter " + desc.name + " of unknown type " +
                                                     std::to_string(desc.type));
        break;
    }
    return copy;
}

void RecordingProgram::Store(const ParameterDesc& desc, const ParameterValue& copy)
{
    if (copy.IsEmpty() || (copy.type == ParameterType::Texture && !copy.texture)) {
        return; // nothing copied, or a null texture, which leaves the sampler as it was
    }
    mValues[desc.name] = copy;
}

void RecordingProgram::SetTextureFilter(const ParameterDesc& desc, Filter filter, bool mipmap)
{
    mContext->Record(DeviceMethod::ProgramSetTextureFilter, this, {desc, filter, mipmap});
    Filtered(desc, filter, mipmap);
}

void RecordingProgram::SetTextureFilter(const std::string& name, Filter filter, bool mipmap)
{
    // The call is recorded before the lookup, so an unknown name is recorded and then ignored.
    mContext->Record(DeviceMethod::ProgramSetTextureFilterByName, this, {name, filter, mipmap});
    const auto found = mParameters.find(name);
    if (found != mParameters.end()) {
        Filtered(found->second, filter, mipmap);
    }
}

void RecordingProgram::Filtered(const ParameterDesc& desc, Filter filter, bool mipmap)
{
    // Filters on non-texture parameters are ignored, and a later filter replaces the earlier one.
    if (desc.type == ParameterType::Texture) {
        mFilters[desc.name] = {filter, mipmap};
    }
}

const ParameterValue* RecordingProgram::GetValue(const std::string& name) const
{
    const auto found = mValues.find(name);
    // The pointer stays valid while the program lives, since entries are replaced in place and
    // never erased.
    return found != mValues.end() ? &found->second : nullptr;
}

const std::pair<RecordingProgram::Filter, bool>* RecordingProgram::GetFilter(const std::string& name) const
{
    const auto found = mFilters.find(name);
    return found != mFilters.end() ? &found->second : nullptr;
}

} // namespace Vl::TestSupport
