/*
 * Runs a mesh's vertex data through the tangent mender and rebuilds a new variable set from what
 * it returns. Process sorts each variable by frequency. The triangle list becomes the mender's
 * index array, and positions, normals and texture set 0 go in under the mender's own names. Other
 * vertex variables pass through under their own names and are remembered so they can be mapped
 * back; four-float ones are split in two first. The ordered list of requested outputs is built
 * after all inputs, because it depends on what was found and what is wanted. After Mend, each
 * returned array is turned back into a variable by its name, and split parts are rejoined with
 * MergeVariables.
 */
#include "Orrel/Shader/Compilers/MenderCompiler.h"

#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Debug/Exception.h"
#include "Core/Math/Vector2.h"
#include "Core/Math/Vector3.h"
#include "Core/Math/Vector4.h"
#include "Core/Reflection/TypeOf.h"

#include <algorithm>
#include <boost/make_shared.hpp>
#include <cstddef>
#include <map>
#include <set>
#include <type_traits>

using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector3;
using Vl::Core::Math::Vector4;
using Vl::Core::Reflection::GetTypeName;
using Vl::Orrel::Shader::Frequency;
using Vl::Orrel::Shader::Variable;

namespace {

using Attribute = TangentMender::Attribute;

// The mender's settings here: 60 degrees, which matters only to crease splitting, and that
// is off, as is the seam fix: so no vertex is ever added and every vertex variable keeps its
// count.
constexpr float CreaseAngle = 1.0471976f;
constexpr bool NoCreaseSplit = true;
constexpr int WrapMode = TangentMender::WrapNone;
constexpr int NormalMode = TangentMender::NormalUnitFaces;

// Four-float variables are handed to the mender as a three-float and a one-float part.
constexpr int SplitPartCount = 2;
// Texture sets after set 0 that count as taken, so that generated coordinates do not
// overwrite them.
constexpr int LastCountedTexCoordSet = 5;

// The names of the mender's own arrays.
const char* const ReservedArrayNames[] = {"position", "normal", "tex0",
                                          "tangent", "binormal", "indices"};

// The floats of one element of each supported type.
template <class T>
struct ElementFloats;

template <>
struct ElementFloats<float> {
    static constexpr int Count = 1;
    static void Get(const float& e, float* f) { f[0] = e; }
    static float Make(const float* f) { return f[0]; }
};
template <>
struct ElementFloats<Vector2<float>> {
    static constexpr int Count = 2;
    static void Get(const Vector2<float>& e, float* f)
    {
        f[0] = e.x;
        f[1] = e.y;
    }
    static Vector2<float> Make(const float* f) { return {f[0], f[1]}; }
};
template <>
struct ElementFloats<Vector3<float>> {
    static constexpr int Count = 3;
    static void Get(const Vector3<float>& e, float* f)
    {
        f[0] = e.x;
        f[1] = e.y;
        f[2] = e.z;
    }
    static Vector3<float> Make(const float* f) { return {f[0], f[1], f[2]}; }
};
template <>
struct ElementFloats<Vector4<float>> {
    static constexpr int Count = 4;
    static void Get(const Vector4<float>& e, float* f)
    {
        f[0] = e.x;
        f[1] = e.y;
        f[2] = e.z;
        f[3] = e.w;
    }
    // A mender array element has only three floats, so Make cannot restore w and sets it to zero;
    // four-float variables are rebuilt through MergeVariables instead.
    static Vector4<float> Make(const float* f) { return {f[0], f[1], f[2], 0.0f}; }
};

// Carries a type as a value, so the generic lambdas given to WithElementType can recover it as
// decltype(tag)::Type.
template <class T>
struct TypeTag {
    using Type = T;
};

// Calls action(TypeTag<T>) for the element type named by its converted name.
template <class Action>
decltype(auto) WithElementType(const std::string& elementType, Action&& action)
{
    // Because the return type is deduced with decltype(auto), every branch must yield the same
    // type for a given action; the actions used here return an int, an IVariablePtr or nothing for
    // each of the four tags.
    if (elementType == GetTypeName<float>()) {
        return action(TypeTag<float>());
    }
    if (elementType == GetTypeName<Vector2<float>>()) {
        return action(TypeTag<Vector2<float>>());
    }
    if (elementType == GetTypeName<Vector3<float>>()) {
        return action(TypeTag<Vector3<float>>());
    }
    if (elementType == GetTypeName<Vector4<float>>()) {
        return action(TypeTag<Vector4<float>>());
    }
    VL_THROW("TangentMender: Non compliant data type: " + elementType);
}

// The variable's elements as T. Its description names T; a variable whose storage is of
// another type would be read past its end, so it is refused.
template <class T, class V>
auto& Typed(V& variable)
{
    using Target = std::conditional_t<std::is_const_v<V>, const Variable<T>, Variable<T>>;
    // conditional_t keeps the cast const when the variable is const, so read-only callers get a
    // const Variable<T> and writers a mutable one.
    auto* typed = dynamic_cast<Target*>(&variable);
    if (typed == nullptr) {
        VL_THROW("MenderCompiler: variable \"" + variable.GetDescription().Name +
                 "\" does not hold elements of its type " +
                 variable.GetDescription().ElementType);
    }
    return *typed;
}

std::size_t ElementCount(int size)
{
    // A negative Size counts as zero elements instead of wrapping to a huge size_t; for example,
    // -1 gives 0 and 5 gives 5.
    return size > 0 ? static_cast<std::size_t>(size) : 0;
}

bool IsWanted(const std::vector<Vl::Orrel::Shader::VariableDesc>& wanted,
              const Vl::Orrel::Shader::VariableDesc& desc)
{
    // A description counts as wanted only when it compares equal through VariableDesc's own ==.
    return std::find(wanted.begin(), wanted.end(), desc) != wanted.end();
}

bool IsCountedTexCoordSet(const std::string& name)
{
    for (int set = 1; set <= LastCountedTexCoordSet; ++set) {
        if (name == Vl::Orrel::Shader::VertexTexCoordDesc(set).Name) {
            return true;
        }
    }
    return false;
}

// A variable passed through the mender under its own array name, to be rebuilt afterwards.
struct Remembered {
    Vl::Orrel::Shader::VariableDesc desc; // for a split part, with the part's element type
    bool splitPart = false;
};

bool ReadNumber(const std::string& text, int& value)
{
    // Only one to nine decimal digits are accepted, so the value is at most 999999999 and stoi can
    // neither overflow nor throw; "12" reads as 12, while "", "1a" and "-1" are refused.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    value = std::stoi(text);
    return true;
}

} // namespace

MenderCompiler::MenderCompiler()
{
    using namespace Vl::Orrel::Shader;
    mInputs = {VertexPositionDesc(), TriangleListDesc()};
    mOutputs = {VertexNormalDesc(), VertexTangentDesc(), VertexBinormalDesc(),
                VertexTexCoordDesc(1)};
}

const Vl::Core::Reflection::IType& MenderCompiler::GetType() const
{
    return sMenderCompilerType;
}

bool MenderCompiler::IsOptional() const
{
    return false;
}

const std::vector<MenderCompiler::VariableDesc>& MenderCompiler::GetInputs() const
{
    return mInputs;
}

const std::vector<MenderCompiler::VariableDesc>& MenderCompiler::GetOutputs() const
{
    return mOutputs;
}

int MenderCompiler::GetElementSize(const std::string& elementType)
{
    // For example, the converted name of Vector3<float> dispatches to
    // ElementFloats<Vector3<float>> and answers 3.
    return WithElementType(elementType, [](auto tag) {
        return ElementFloats<typename decltype(tag)::Type>::Count;
    });
}

MenderCompiler::IVariablePtr MenderCompiler::CreateVariable(const std::string& elementType)
{
    return WithElementType(elementType, [](auto tag) {
        // The new variable has no description yet; FromMenderArray sets one, with its Size, right
        // after creating it.
        return IVariablePtr(new Variable<typename decltype(tag)::Type>());
    });
}

MenderCompiler::IVariablePtr MenderCompiler::MergeVariables(const IVariablePtr& a,
                                                            const IVariablePtr& b)
{
    const std::string vector3 = GetTypeName<Vector3<float>>();
    const std::string scalar = GetTypeName<float>();
    // The pair is accepted in two forms: "ordered" is (Vector3, float) and "swapped" is (float,
    // Vector3). A null pointer on either side makes both false and ends in the throw.
    const bool aIsVector = a && a->GetDescription().ElementType == vector3;
    const bool ordered = aIsVector && b && b->GetDescription().ElementType == scalar;
    const bool swapped = a && a->GetDescription().ElementType == scalar && b &&
                         b->GetDescription().ElementType == vector3;
    if (!ordered && !swapped) {
        VL_THROW("Wrong data format in mergevariables!");
    }
    const auto& xyz = Typed<Vector3<float>>(ordered ? *a : *b);
    const auto& w = Typed<float>(ordered ? *b : *a);

    // In Process, a is part 0, whose description is the original variable's with only its element
    // type changed, so widening the type back to Vector4 restores the original name and type.
    VariableDesc desc = a->GetDescription();
    desc.ElementType = GetTypeName<Vector4<float>>();
    const IVariablePtr merged(new Variable<Vector4<float>>());
    merged->SetDescription(desc);
    auto& elements = Typed<Vector4<float>>(*merged);
    // Parts of one mended variable have equal counts; anything beyond the shorter stays zero.
    const std::size_t count = std::min({ElementCount(desc.Size), ElementCount(xyz.GetSize()),
                                        ElementCount(w.GetSize())});
    // Only the shortest of the three counts is filled; for example, Size 4 with 4 xyz elements and
    // 3 w elements writes 3.
    for (std::size_t i = 0; i < count; ++i) {
        const Vector3<float>& v = xyz.GetElements()[i];
        elements.GetElements()[i] = Vector4<float>(v.x, v.y, v.z, w.GetElements()[i]);
    }
    return merged;
}

TangentMender::Attribute MenderCompiler::ToMenderArray(const IVariable& variable,
                                                       const std::string& name)
{
    Attribute array;
    array.name = name;
    WithElementType(variable.GetDescription().ElementType, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        const Variable<T>& typed = Typed<T>(variable);
        const std::size_t count = ElementCount(typed.GetSize());
        // The array is sized to three floats per element and zero-filled first. A float s becomes
        // (s,0,0), a Vector2 (u,v) becomes (u,v,0), and a Vector4 loses its w.
        array.data.assign(count * 3, 0.0f);
        for (std::size_t i = 0; i < count; ++i) {
            float floats[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            ElementFloats<T>::Get(typed.GetElements()[i], floats);
            std::copy(floats, floats + 3, array.data.begin() + std::ptrdiff_t(i * 3));
        }
    });
    return array;
}

TangentMender::Attribute MenderCompiler::ToIndexArray(const IVariable& variable)
{
    const Variable<unsigned int>& typed = Typed<unsigned int>(variable);
    Attribute array;
    array.name = "indices";
    const unsigned int* elements = typed.GetElements();
    // The index array takes every index as it is stored, with no remapping.
    array.indices.assign(elements, elements + ElementCount(typed.GetSize()));
    return array;
}

MenderCompiler::IVariablePtr MenderCompiler::FromMenderArray(const VariableDesc& description,
                                                             const Attribute& array)
{
    const IVariablePtr variable = CreateVariable(description.ElementType);
    VariableDesc desc = description;
    // The element count is the float count divided by three; for example, 12 floats give 4
    // elements, and a trailing one or two floats are dropped by the integer division.
    desc.Size = static_cast<std::int32_t>(array.data.size() / 3);
    variable->SetDescription(desc);
    WithElementType(desc.ElementType, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        T* elements = Typed<T>(*variable).GetElements();
        for (std::size_t i = 0; i < ElementCount(desc.Size); ++i) {
            elements[i] = ElementFloats<T>::Make(&array.data[i * 3]);
        }
    });
    return variable;
}

MenderCompiler::IVariablePtr MenderCompiler::FromIndexArray(
    const std::vector<unsigned int>& indices)
{
    VariableDesc desc = Vl::Orrel::Shader::TriangleListDesc();
    desc.Size = static_cast<std::int32_t>(indices.size());
    const IVariablePtr variable(new Variable<unsigned int>());
    variable->SetDescription(desc);
    std::copy(indices.begin(), indices.end(), Typed<unsigned int>(*variable).GetElements());
    return variable;
}

std::array<TangentMender::Attribute, 2> MenderCompiler::SplitVariable(const IVariable& variable)
{
    const Variable<Vector4<float>>& typed = Typed<Vector4<float>>(variable);
    const std::size_t count = ElementCount(typed.GetSize());
    std::array<Attribute, 2> parts;
    parts[0].data.reserve(count * 3);
    parts[1].data.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        const Vector4<float>& e = typed.GetElements()[i];
        // Part 0 carries (x,y,z), and part 1 carries w padded to the mender's three-float width as
        // (w,0,0); both parts have one entry per element, so they stay aligned.
        parts[0].data.insert(parts[0].data.end(), {e.x, e.y, e.z});
        parts[1].data.insert(parts[1].data.end(), {e.w, 0.0f, 0.0f});
    }
    return parts;
}

std::string MenderCompiler::MakeSplitName(const std::string& base, int part, int count)
{
    // For example, base "Color", part 1 of 2 gives "Color_1_2_", where the trailing underscore
    // marks the name as a split name.
    return base + "_" + std::to_string(part) + "_" + std::to_string(count) + "_";
}

bool MenderCompiler::ParseSplitName(const std::string& name, SplitName& split)
{
    // For example, "Vertex_Color_1_2_" loses its trailing '_' to become "Vertex_Color_1_2". The
    // last '_' gives count "2", the one before it gives part "1", and everything before that is
    // the base "Vertex_Color".
    if (name.empty() || name.back() != '_') {
        return false;
    }
    const std::string body = name.substr(0, name.size() - 1);
    const std::size_t countAt = body.rfind('_');
    // A count separator at position 0 leaves no room for a part separator, and countAt - 1 would
    // wrap around, so the name is refused.
    if (countAt == std::string::npos || countAt == 0) {
        return false;
    }
    const std::size_t partAt = body.rfind('_', countAt - 1);
    if (partAt == std::string::npos) {
        return false;
    }
    SplitName parsed;
    parsed.base = body.substr(0, partAt);
    if (!ReadNumber(body.substr(partAt + 1, countAt - partAt - 1), parsed.part) ||
        !ReadNumber(body.substr(countAt + 1), parsed.count)) {
        return false;
    }
    // The caller's split is written only once both numbers have been read, so a refused name
    // leaves it untouched.
    split = parsed;
    return true;
}

boost::shared_ptr<MenderCompiler::VariableSet> MenderCompiler::Process(
    boost::shared_ptr<VariableSet>& set, const std::vector<VariableDesc>& wanted)
{
    using namespace Vl::Orrel::Shader;
    // A fresh set is built, and the caller's set is never modified, which is why a throw at any
    // point leaves the input as it was.
    const auto result = boost::make_shared<VariableSet>();
    int texCoordSets = 0;
    bool hasNormal = false;
    bool hasTexCoord0 = false;
    const std::string texCoord0 = VertexTexCoordDesc(0).Name;

    std::vector<Attribute> inputs;
    std::vector<std::string> returned; // arrays to get back, in order
    std::map<std::string, Remembered> remembered;
    // Every passthrough array goes into the same inputs list as the mender's own arrays, so a
    // vertex variable named like one of them is refused. Its description is recorded under its
    // array name so the returned array can be turned back into that variable.
    const auto passThrough = [&](Attribute array, const VariableDesc& desc, bool splitPart) {
        for (const char* reserved : ReservedArrayNames) {
            if (array.name == reserved) {
                VL_THROW("MenderCompiler: vertex variable \"" + desc.Name +
                         "\" has a name the tangent mender uses itself");
            }
        }
        remembered[array.name] = Remembered{desc, splitPart};
        inputs.push_back(std::move(array));
    };

    // The set's own vertex names: a generated split name must never be one of them, or the
    // real variable and the split part would share one remembered entry.
    std::set<std::string> ownNames;
    // All own vertex names are gathered before any split name is generated, so the free check also
    // covers variables that appear later in the set.
    if (set) {
        for (const IVariablePtr& variable : set->GetVariables()) {
            if (variable && variable->GetDescription().Frequency == Frequency::Vertex) {
                ownNames.insert(variable->GetDescription().Name);
            }
        }
    }
    const auto isFree = [&](const std::string& name) {
        return ownNames.count(name) == 0 && remembered.count(name) == 0;
    };

    if (set) {
        for (const IVariablePtr& variable : set->GetVariables()) {
            if (!variable) {
                continue;
            }
            const VariableDesc& desc = variable->GetDescription();
            switch (desc.Frequency) {
            case Frequency::Primitive:
                // Only "TriangleList" becomes the mender's index array; any other primitive
                // variable is neither passed on nor added, so it is not part of the result.
                if (desc.Name == "TriangleList") {
                    inputs.push_back(ToIndexArray(*variable));
                }
                break;
            case Frequency::Set:
            case Frequency::Global:
            default: // a frequency of no known kind is kept as it is, not guessed at
                // The very same variable object is added to the new set, with no conversion.
                result->Add(variable);
                break;
            case Frequency::Vertex:
                if (desc.Name == "VertexPosition") {
                    inputs.push_back(ToMenderArray(*variable, "position"));
                } else if (desc.Name == texCoord0) {
                    ++texCoordSets;
                    hasTexCoord0 = true;
                    // Texture set 0 goes in twice. As "tex0" it is the mender's texture input.
                    // Under its own name it comes back as a passthrough array, so set 0 is rebuilt
                    // from that copy while "tex0" is mapped to the generated set.
                    inputs.push_back(ToMenderArray(*variable, "tex0"));
                    passThrough(ToMenderArray(*variable, desc.Name), desc, false);
                } else if (desc.Name == "VertexNormal") {
                    hasNormal = true;
                    inputs.push_back(ToMenderArray(*variable, "normal"));
                } else {
                    // Texture sets 1 to 5 add to the count that numbers the generated set.
                    if (IsCountedTexCoordSet(desc.Name)) {
                        ++texCoordSets;
                    }
                    if (GetElementSize(desc.ElementType) == 4) {
                        std::array<Attribute, 2> parts = SplitVariable(*variable);
                        // Both parts carry one base; it is widened with leading underscores
                        // until neither part's name is taken.
                        std::string base = desc.Name;
                        // For example, if "Color_0_2_" is already taken, the base becomes "_Color"
                        // and the parts are tried as "_Color_0_2_" and "_Color_1_2_".
                        while (!isFree(MakeSplitName(base, 0, SplitPartCount)) ||
                               !isFree(MakeSplitName(base, 1, SplitPartCount))) {
                            base.insert(base.begin(), '_');
                        }
                        for (int part = 0; part < SplitPartCount; ++part) {
                            VariableDesc partDesc = desc;
                            partDesc.ElementType = part == 0 ? GetTypeName<Vector3<float>>()
                                                             : GetTypeName<float>();
                            Attribute& array = parts[std::size_t(part)];
                            array.name = MakeSplitName(base, part, SplitPartCount);
                            // Part 0 is queued before part 1, so the output loop always meets part
                            // 0 first and only has to search forward for its partner.
                            returned.push_back(array.name);
                            passThrough(std::move(array), partDesc, true);
                        }
                    } else {
                        returned.push_back(desc.Name);
                        passThrough(ToMenderArray(*variable, desc.Name), desc, false);
                    }
                }
                break;
            }
        }
    }

    const bool wantsTangent = IsWanted(wanted, VertexTangentDesc());
    const bool wantsBinormal = IsWanted(wanted, VertexBinormalDesc());
    // The order of this list fixes the order of the variables in the new set. Passthrough arrays
    // come first because they were queued while the inputs were read.
    returned.push_back("position");
    returned.push_back("normal");
    if (hasTexCoord0) {
        returned.push_back(texCoord0);
    }
    // "tex0" is always requested from the mender, even when the generated set turns out not to be
    // wanted and is then dropped.
    returned.push_back("tex0");
    if (wantsTangent) {
        returned.push_back("tangent");
    }
    if (wantsBinormal) {
        returned.push_back("binormal");
    }
    returned.push_back("indices");

    std::vector<Attribute> outputs;
    for (const std::string& name : returned) {
        // Each output starts as an empty array carrying only its name; the mender fills it with
        // the array of that name.
        outputs.push_back(Attribute{name, {}, {}});
    }
    TangentMender mender;
    if (!mender.Mend(inputs, outputs, CreaseAngle, nullptr, NoCreaseSplit, WrapMode,
                     NormalMode)) {
        VL_THROW("Unable to mend the given input shader variables.");
    }

    // The generated texture set is numbered by the count of sets found; for example, an input with
    // sets 0 and 1 gives texCoordSets 2, so "tex0" comes back as set 2, and an input with no sets
    // gets set 0.
    const VariableDesc generatedTexCoord = VertexTexCoordDesc(texCoordSets);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const Attribute& array = outputs[i];
        if (array.name == "position") {
            result->Add(FromMenderArray(VertexPositionDesc(), array));
        } else if (array.name == "normal") {
            // The mender always returns a normal array, but it is kept only when the input had
            // normals or a normal is wanted.
            if (hasNormal || IsWanted(wanted, VertexNormalDesc())) {
                result->Add(FromMenderArray(VertexNormalDesc(), array));
            }
        } else if (array.name == "tex0") {
            // The generated coordinates are added only when the exact description of that numbered
            // set is among the wanted ones.
            if (IsWanted(wanted, generatedTexCoord)) {
                result->Add(FromMenderArray(generatedTexCoord, array));
            }
        } else if (array.name == "tangent") {
            // "tangent" and "binormal" were only requested when wanted, so reaching them here
            // means they are added unconditionally.
            result->Add(FromMenderArray(VertexTangentDesc(), array));
        } else if (array.name == "binormal") {
            result->Add(FromMenderArray(VertexBinormalDesc(), array));
        } else if (array.name == "indices") {
            result->Add(FromIndexArray(array.indices));
        } else {
            // An array name that was never remembered maps to no variable and is skipped.
            const auto found = remembered.find(array.name);
            if (found == remembered.end()) {
                continue;
            }
            if (!found->second.splitPart) {
                result->Add(FromMenderArray(found->second.desc, array));
                continue;
            }
            SplitName split;
            // Part 1 arrays, and names that do not parse, are skipped here, because part 1 is
            // picked up while its part 0 is being handled.
            if (!ParseSplitName(array.name, split) || split.part != 0) {
                continue;
            }
            const IVariablePtr first = FromMenderArray(found->second.desc, array);
            IVariablePtr second;
            // The search runs forward from part 0 for a later split part with the same base and
            // count; for example, "Color_0_2_" pairs with "Color_1_2_".
            for (std::size_t j = i + 1; j < outputs.size() && !second; ++j) {
                const auto other = remembered.find(outputs[j].name);
                SplitName otherSplit;
                if (other != remembered.end() && other->second.splitPart &&
                    ParseSplitName(outputs[j].name, otherSplit) && otherSplit.part != 0 &&
                    otherSplit.base == split.base && otherSplit.count == split.count) {
                    second = FromMenderArray(other->second.desc, outputs[j]);
                }
            }
            if (!second) {
                VL_THROW("Second part of splitted variable not found!");
            }
            // The rejoined Vector4 variable takes the original variable's name and position among
            // the passthrough variables.
            result->Add(MergeVariables(first, second));
        }
    }
    return result;
}
