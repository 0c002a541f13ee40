#include "Orrel/Animation/Bone.h"

#include "Core/Math/ScanNumber.h"

#include "Core/Debug/Exception.h"
#include "Core/Debug/Log.h"
#include "Core/Reflection/Convert.h"
#include "Core/Reflection/TypeOf.h"

#include <boost/any.hpp>
#include <charconv>
#include <locale>
#include <sstream>

namespace Vl::Orrel::Animation {

namespace {

using Vl::Core::Math::Matrix4x4;

constexpr int MatrixElements = 16;
constexpr char Separator = ';';
constexpr char SeparatorReplacement = '_';

// A name as the text form can carry it: every ";" replaced, with a warning naming the field.
std::string WritableName(const std::string& name, const char* what, const std::string& bone)
{
    if (name.find(Separator) == std::string::npos) {
        return name;
    }
    std::string result = name;
    for (char& c : result) {
        if (c == Separator) {
            c = SeparatorReplacement;
        }
    }
    VL_LOG(1, std::string("Warning: ") + what + " \"" + name + "\" of bone \"" + bone +
                  "\" contains ';', which the bone text form cannot hold; written as \"" +
                  result + "\"");
    return result;
}

std::string FormatBone(const Bone& bone)
{
    std::ostringstream text;
    text.imbue(std::locale::classic()); // six significant digits, general notation, '.' point
    text << WritableName(bone.GetName(), "name", bone.GetName()) << Separator
         << WritableName(bone.GetParentName(), "parent name", bone.GetName());
    const Matrix4x4<float>& matrix = bone.GetInitMatrix();
    for (int i = 0; i < MatrixElements; ++i) {
        text << Separator << matrix.m[i];
    }
    for (unsigned int i = 0; i < bone.GetAnimationTrackCount(); ++i) {
        text << Separator
             << WritableName(bone.GetAnimationTrackName(i), "track name", bone.GetName());
    }
    return text.str();
}

// The leading number of the text as the scan directive "%f" reads it (blanks and a sign
// before it allowed; out of range: an infinity or 0); 0 when there is none. Locale-independent.
float LeadingFloat(const std::string& text)
{
    float value = 0.0f;
    Vl::Core::Math::ScanFloat(text.data(), text.data() + text.size(), value);
    return value;
}

// Reads the matrix elements from position start on. Returns where the caller's walk goes on:
// just after the ";" that ends the sixteenth element, or the end of the text.
size_t ReadMatrix(const std::string& text, size_t start, Bone& bone)
{
    Matrix4x4<float> matrix;
    for (float& element : matrix.m) {
        element = 0.0f; // elements the text does not give are 0
    }
    int count = 0;
    std::string number;
    size_t i = start;
    for (; i < text.size(); ++i) {
        if (text[i] != Separator) {
            number += text[i];
            continue;
        }
        matrix.m[count++] = LeadingFloat(number);
        number.clear();
        if (count == MatrixElements) {
            bone.SetInitMatrix(matrix);
            return i + 1;
        }
    }
    if (!number.empty()) {
        matrix.m[count] = LeadingFloat(number);
    }
    bone.SetInitMatrix(matrix);
    return text.size();
}

// Accepts every text: see the class comment for the form.
Bone ParseBone(const std::string& text)
{
    Bone bone;
    int field = 0;
    std::string token;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != Separator) {
            token += text[i++];
            continue;
        }
        size_t next = i + 1;
        if (field == 0) {
            bone.SetName(token);
        } else if (field == 1) {
            bone.SetParentName(token);
            next = ReadMatrix(text, i + 1, bone);
        } else {
            bone.AddAnimationTrackName(token);
        }
        ++field;
        token.clear();
        i = next;
    }
    if (!token.empty()) {
        bone.AddAnimationTrackName(token);
    }
    return bone;
}

} // namespace

Bone::BoneType Bone::sBoneType;

namespace {

using Vl::Core::Reflection::ConversionRegistration;
using Vl::Core::Reflection::GetTypeOf;

// Built after sBoneType (same file, later definition), removed at unload before it.
const ConversionRegistration sBoneToText(
    [](const boost::any& value) {
        return boost::any(FormatBone(boost::any_cast<const Bone&>(value)));
    },
    GetTypeOf<Bone>(), GetTypeOf<std::string>());

const ConversionRegistration sTextToBone(
    [](const boost::any& value) {
        return boost::any(ParseBone(boost::any_cast<const std::string&>(value)));
    },
    GetTypeOf<std::string>(), GetTypeOf<Bone>());

} // namespace

Bone::Bone() : mName("Null"), mParentName("Null") {}

void Bone::CalcInitMatrixInv()
{
    mInitMatrixInv = mInitMatrix;
    mInitMatrixInv.Inverse(true);
}

const std::string& Bone::GetAnimationTrackName(unsigned int index) const
{
    VL_ASSERT(index < mTrackNames.size());
    return mTrackNames[index];
}

const Vl::Core::Reflection::IType& Bone::GetType() const
{
    return sBoneType;
}

} // namespace Vl::Orrel::Animation
