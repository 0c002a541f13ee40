/*
 * Reads and rewrites geometry held in variable sets. Variables are matched by whole description
 * equality, and every element access goes through ElementsOf, which checks the variable's real
 * type, so a description naming the wrong element type throws instead of reinterpreting memory.
 * Each per-set function has a list form that loops over sets and concatenates or extends the
 * results. ApplyTransformation writes through the variables' own element pointers, so the caller's
 * sets change.
 */
#include "Orrel/Shader/GeometryUtility.h"

#include "Orrel/Shader/StandardNames.h"
#include "Orrel/Shader/Variable.h"
#include "Orrel/Shader/VariableSet.h"

#include "Core/Debug/Exception.h"
#include "Core/Reflection/TypeOf.h"

#include <string>

namespace Vl::Orrel::Shader {

using Vl::Core::Math::Box;
using Vl::Core::Math::Matrix4x4;
using Vl::Core::Math::Vector3;
using Vl::Core::Math::Vector4;

namespace {

// The elements of a variable as an array of T with its count.
template <class T>
struct Elements {
    T* data = nullptr;
    int count = 0;
};

// A description only names an element type: a track or a variable of another element type may
// carry it (an asset document can say anything). The elements are read only from a variable
// that really is an array of T; any other throws.
template <class T>
Elements<T> ElementsOf(const boost::intrusive_ptr<IVariable>& variable)
{
    // A missing variable, as FindLast gives when nothing matches, reads as zero elements rather
    // than throwing.
    if (!variable) {
        return {};
    }
    auto* typed = dynamic_cast<Variable<T>*>(variable.get());
    if (typed == nullptr) {
        VL_THROW("Variable \"" + variable->GetDescription().Name + "\" is not an array of " +
                 Vl::Core::Reflection::GetTypeName<T>() + " elements.");
    }
    T* data = typed->GetElements();
    const int size = typed->GetSize();
    // Both a null buffer and a non-positive size give count 0, so callers' loops over count never
    // run.
    if (data == nullptr || size < 1) {
        return {};
    }
    return {data, size};
}

// The last variable of the set whose description equals desc, or null.
boost::intrusive_ptr<IVariable> FindLast(VariableSet& set, const VariableDesc& desc)
{
    boost::intrusive_ptr<IVariable> found;
    for (const boost::intrusive_ptr<IVariable>& variable : set.GetVariables()) {
        // No early exit: a later match replaces an earlier one, which is what makes the result the
        // last.
        if (variable && variable->GetDescription() == desc) {
            found = variable;
        }
    }
    return found;
}

} // namespace

Box<float> CalculateBoundingBox(boost::shared_ptr<VariableSet>& set)
{
    Box<float> box;
    if (!set) {
        return box;
    }
    const VariableDesc positionDesc = VertexPositionDesc();
    for (const boost::intrusive_ptr<IVariable>& variable : set->GetVariables()) {
        // Every matching variable extends the box, not only the last one as in
        // GeneratePositionList.
        if (!variable || variable->GetDescription() != positionDesc) {
            continue;
        }
        const Elements<Vector3<float>> positions = ElementsOf<Vector3<float>>(variable);
        for (int i = 0; i < positions.count; ++i) {
            box.Extend(positions.data[i]);
        }
    }
    return box;
}

Box<float> CalculateBoundingBox(std::vector<boost::shared_ptr<VariableSet>>& sets)
{
    Box<float> box;
    for (boost::shared_ptr<VariableSet>& set : sets) {
        box.Extend(CalculateBoundingBox(set));
    }
    return box;
}

std::vector<Vector3<float>> GeneratePositionList(boost::shared_ptr<VariableSet>& set)
{
    if (!set) {
        return {};
    }
    const Elements<Vector3<float>> positions =
        ElementsOf<Vector3<float>>(FindLast(*set, VertexPositionDesc()));
    // With zero elements data is null, and the range null..null gives an empty vector.
    return std::vector<Vector3<float>>(positions.data, positions.data + positions.count);
}

std::vector<Vector3<float>> GeneratePositionList(std::vector<boost::shared_ptr<VariableSet>>& sets)
{
    std::vector<Vector3<float>> result;
    for (boost::shared_ptr<VariableSet>& set : sets) {
        const std::vector<Vector3<float>> list = GeneratePositionList(set);
        result.insert(result.end(), list.begin(), list.end());
    }
    return result;
}

std::vector<Vector3<float>> GenerateVectorList(boost::shared_ptr<VariableSet>& set)
{
    if (!set) {
        return {};
    }
    boost::intrusive_ptr<IVariable> positionVariable = FindLast(*set, VertexPositionDesc());
    boost::intrusive_ptr<IVariable> indexVariable = FindLast(*set, TriangleListDesc());
    if (!indexVariable) {
        // A strip is only converted when no list exists; the converted variable lives only for
        // this call.
        boost::intrusive_ptr<IVariable> strip = FindLast(*set, TriangleStripDesc());
        if (strip) {
            indexVariable = ConvertTriangleStripToTriangleList(strip);
        }
    }
    if (!positionVariable || !indexVariable) {
        return {};
    }
    const Elements<Vector3<float>> positions = ElementsOf<Vector3<float>>(positionVariable);
    const Elements<unsigned int> indices = ElementsOf<unsigned int>(indexVariable);
    std::vector<Vector3<float>> result;
    result.reserve(static_cast<std::size_t>(indices.count));
    for (int i = 0; i < indices.count; ++i) {
        const unsigned int index = indices.data[i];
        // Bounds are checked per index: with 4 positions, index 4 throws and names its place in
        // the list.
        if (index >= static_cast<unsigned int>(positions.count)) {
            VL_THROW("Triangle index " + std::to_string(i) + " is " + std::to_string(index) +
                     ", the set has " + std::to_string(positions.count) + " positions");
        }
        result.push_back(positions.data[index]);
    }
    return result;
}

std::vector<Vector3<float>> GenerateVectorList(std::vector<boost::shared_ptr<VariableSet>>& sets)
{
    std::vector<Vector3<float>> result;
    for (boost::shared_ptr<VariableSet>& set : sets) {
        const std::vector<Vector3<float>> list = GenerateVectorList(set);
        result.insert(result.end(), list.begin(), list.end());
    }
    return result;
}

boost::intrusive_ptr<IVariable> ConvertTriangleStripToTriangleList(boost::intrusive_ptr<IVariable>& strip)
{
    VL_ASSERT(strip);
    // Checked on the description first so the message can name the declared element type;
    // ElementsOf then still checks the real type.
    if (strip->GetDescription().ElementType != Vl::Core::Reflection::GetTypeName<unsigned int>()) {
        VL_THROW("Unable to convert triangle strip \"" + strip->GetDescription().Name +
                 "\": its elements are " + strip->GetDescription().ElementType +
                 ", not unsigned int");
    }
    const Elements<unsigned int> indices = ElementsOf<unsigned int>(strip);
    // Each index after the first two adds one triangle: 5 indices give 3 triangles and 9 list
    // entries.
    const int triangles = indices.count >= 3 ? indices.count - 2 : 0;

    VariableDesc desc = TriangleListDesc();
    desc.Size = 3 * triangles;
    boost::intrusive_ptr<IVariable> list(new Variable<unsigned int>());
    list->SetDescription(desc);
    // The list then has a description of Size 0 and no value written.
    if (triangles == 0) {
        return list;
    }

    unsigned int out = 0;
    auto append = [&list, &out](unsigned int a, unsigned int b, unsigned int c) {
        // out counts on across calls, so consecutive triangles fill consecutive slots.
        list->SetValue(out++, boost::any(a));
        list->SetValue(out++, boost::any(b));
        list->SetValue(out++, boost::any(c));
    };
    unsigned int a = indices.data[0];
    unsigned int b = indices.data[1];
    unsigned int c = indices.data[2];
    append(a, b, c);
    // For the strip 0 1 2 3 4 this yields (0,1,2), then at i=3 (1,3,2), then at i=4 (2,3,4).
    for (int i = 3; i < indices.count; ++i) {
        // Odd and even steps replace different corners so every triangle keeps the first
        // triangle's winding.
        if (i % 2 == 1) {
            a = b;
            b = indices.data[i];
        } else {
            a = c;
            c = indices.data[i];
        }
        append(a, b, c);
    }
    return list;
}

std::vector<boost::shared_ptr<VariableSet>>
ApplyTransformation(std::vector<boost::shared_ptr<VariableSet>>& sets, const Matrix4x4<float>& m)
{
    const VariableDesc positionDesc = VertexPositionDesc();
    for (boost::shared_ptr<VariableSet>& set : sets) {
        if (!set) {
            continue;
        }
        for (const boost::intrusive_ptr<IVariable>& variable : set->GetVariables()) {
            if (!variable || variable->GetDescription() != positionDesc) {
                continue;
            }
            const Elements<Vector3<float>> positions = ElementsOf<Vector3<float>>(variable);
            for (int i = 0; i < positions.count; ++i) {
                // Each position is replaced in place, so positions shared by other holders of
                // these sets move too.
                positions.data[i] = TransformPoint(positions.data[i], m);
            }
        }
    }
    // A copy of the list that points to the same, now transformed, sets.
    return sets;
}

void CreateFloat4x3FromMatrices(const std::vector<Matrix4x4<float>>& matrices, Vector4<float>* out)
{
    for (std::size_t k = 0; k < matrices.size(); ++k) {
        // m is read as 16 consecutive floats; for matrix k the three writes fill out[3k] to
        // out[3k+2], so k=1 writes out[3], out[4] and out[5], and m[3], m[7], m[11] and m[15] are
        // never read.
        const float* m = matrices[k].m;
        out[3 * k] = Vector4<float>(m[0], m[4], m[8], m[12]);
        out[3 * k + 1] = Vector4<float>(m[1], m[5], m[9], m[13]);
        out[3 * k + 2] = Vector4<float>(m[2], m[6], m[10], m[14]);
    }
}

} // namespace Vl::Orrel::Shader
