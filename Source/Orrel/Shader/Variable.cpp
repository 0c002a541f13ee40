#include "Orrel/Shader/Variable.h"

#include "Core/Data/Chunk.h"
#include "Core/Debug/Exception.h"
#include "Core/Math/ScanNumber.h"
#include "Core/Reflection/Convert.h"
#include "Core/Reflection/TypeOf.h"

#include <algorithm>
#include <cctype>

namespace Vl::Orrel::Shader {

namespace {

using Vl::Core::Data::Chunk;
using Vl::Core::Math::Vector2;
using Vl::Core::Math::Vector3;
using Vl::Core::Reflection::Convert;
using Vl::Core::Reflection::GetTypeName;
using Vl::Core::Reflection::GetTypeOf;
using Vl::Core::Reflection::IType;

const char* const ElementChunkName = "Element";

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// True when only white space remains from p on.
bool OnlySpaceLeft(const char* p, const char* end)
{
    while (p != end && std::isspace(static_cast<unsigned char>(*p))) {
        ++p;
    }
    return p == end;
}

// Reads count ";"-separated floats in the manner of the scan format "%f;%f;...", white space
// allowed around every number (as a document writer may indent or pad them). A number out
// of the float range reads as an infinity or 0 for that field alone. Answers false when the
// text is not exactly count numbers (a field that is not a number, one missing, one too many
// or anything else after the last): a document whose numbers cannot be read is refused rather
// than loaded as zeros.
bool ScanFloats(const std::string& text, float* components, int count)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            while (p != end && std::isspace(static_cast<unsigned char>(*p))) {
                ++p;
            }
            if (p == end || *p != ';') {
                return false;
            }
            ++p;
        }
        const char* next = Vl::Core::Math::ScanFloat(p, end, components[i]);
        if (next == p) {
            return false;
        }
        p = next;
    }
    return OnlySpaceLeft(p, end);
}

// Thrown for an element text that is not what its type reads.
[[noreturn]] void RefuseElementText(const std::string& text, const char* expected)
{
    VL_THROW("\"" + text + "\" is not " + expected);
}

// The text of one element: the core library's conversion to std::string.
template <class T>
std::string ElementToText(const T& element, const IType& stringType)
{
    return boost::any_cast<std::string>(Convert(boost::any(element), stringType));
}

// One element from its text. The default reads through the core library's conversion.
template <class T>
struct ElementReader {
    const IType& type = GetTypeOf<T>();
    T operator()(const std::string& text) const
    {
        return boost::any_cast<T>(Convert(boost::any(text), type));
    }
};

template <>
struct ElementReader<Vector3<float>> {
    Vector3<float> operator()(const std::string& text) const
    {
        Vector3<float> v;
        float c[3] = {0.0f, 0.0f, 0.0f};
        if (!ScanFloats(text, c, 3)) {
            RefuseElementText(text, "three numbers separated by \";\"");
        }
        v.x = c[0];
        v.y = c[1];
        v.z = c[2];
        return v;
    }
};

template <>
struct ElementReader<Vector2<float>> {
    Vector2<float> operator()(const std::string& text) const
    {
        float c[2] = {0.0f, 0.0f};
        if (!ScanFloats(text, c, 2)) {
            RefuseElementText(text, "two numbers separated by \";\"");
        }
        return Vector2<float>(c[0], c[1]);
    }
};

template <>
struct ElementReader<unsigned int> {
    unsigned int operator()(const std::string& text) const
    {
        unsigned int value = 0;
        const char* const end = text.data() + text.size();
        const char* next = Vl::Core::Math::ScanUnsigned(text.data(), end, value);
        if (next == text.data() || !OnlySpaceLeft(next, end)) {
            RefuseElementText(text, "a whole number");
        }
        return value;
    }
};

template <class T>
boost::shared_ptr<T[]> MakeElements(std::int32_t size)
{
    if (size <= 0) {
        return boost::shared_ptr<T[]>();
    }
    return boost::shared_ptr<T[]>(new T[static_cast<size_t>(size)]());
}

} // namespace

template <class T>
boost::intrusive_ptr<IVariable> Variable<T>::Clone() const
{
    boost::intrusive_ptr<Variable<T>> clone(new Variable<T>());
    if (mDesc.Shareable) {
        clone->ShareElements(*this);
    } else {
        clone->SetDescription(mDesc);
        clone->Write(mElements.get(), mDesc.Size);
    }
    return clone;
}

template <class T>
void Variable<T>::ShareElements(const Variable& source)
{
    mDesc = source.mDesc;
    mElements = source.mElements;
}

template <class T>
void Variable<T>::Read(void* destination, int count) const
{
    const int n = std::min(count, mDesc.Size);
    if (n < 1 || destination == nullptr) {
        return;
    }
    std::copy(mElements.get(), mElements.get() + n, static_cast<T*>(destination));
}

template <class T>
void Variable<T>::Write(const void* source, int count)
{
    const int n = std::min(count, mDesc.Size);
    if (n < 1 || source == nullptr) {
        return;
    }
    const T* from = static_cast<const T*>(source);
    std::copy(from, from + n, mElements.get());
}

template <class T>
void Variable<T>::Serialize(const boost::shared_ptr<Chunk>& chunk, bool save)
{
    if (save) {
        const IType& stringType = GetTypeOf<std::string>();
        for (std::int32_t i = 0; i < mDesc.Size; ++i) {
            chunk->Add(Chunk::Create(ElementChunkName, ElementToText(mElements[i], stringType)));
        }
        return;
    }

    // Everything is checked before anything is allocated: a few-byte document must not be able
    // to demand a huge array, nor announce one element type and be read as another.
    VariableDesc desc;
    desc.Serialize(chunk, false);
    if (desc.Size < 0) {
        VL_THROW("Unable to load shader variable " + Quoted(desc.Name) + ": its \"Size\" is " +
                 std::to_string(desc.Size) + ", a negative element count.");
    }
    std::int64_t elementCount = 0;
    for (const auto& child : chunk->GetChildrenList()) {
        if (child->GetName() == ElementChunkName) {
            ++elementCount;
        }
    }
    if (elementCount != desc.Size) {
        VL_THROW("Unable to load shader variable, description size not matching element count.");
    }
    if (desc.ElementType != GetTypeName<T>()) {
        VL_THROW("Unable to load shader variable " + Quoted(desc.Name) + ": its element type " +
                 Quoted(desc.ElementType) + " is not the element type " +
                 Quoted(GetTypeName<T>()) + " of its class.");
    }

    // Read into a fresh array and take it only when every element has been read.
    boost::shared_ptr<T[]> elements = MakeElements<T>(desc.Size);
    const ElementReader<T> read;
    std::int32_t i = 0;
    for (const auto& child : chunk->GetChildrenList()) {
        if (child->GetName() != ElementChunkName) {
            continue;
        }
        try {
            elements[i] = read(child->GetValue());
        } catch (const Vl::Core::Debug::Exception& e) {
            // The variable, the element and its line join the reader's text.
            std::string where = "Unable to load shader variable " + Quoted(desc.Name) +
                                ": element " + std::to_string(i);
            if (child->GetLine() > 0) {
                where += " (line " + std::to_string(child->GetLine()) + ")";
            }
            throw Vl::Core::Debug::Exception(where + " " + e.GetMessage() + ".", e.GetFunction(),
                                             e.GetFile(), e.GetLine());
        }
        ++i;
    }
    mElements = elements;
    mDesc = desc;
}

template <class T>
boost::any Variable<T>::GetValue(unsigned int index) const
{
    if (index >= static_cast<unsigned int>(std::max(mDesc.Size, 0))) {
        VL_THROW("Shader variable " + Quoted(mDesc.Name) + ": element " + std::to_string(index) +
                 " asked for, the variable has " + std::to_string(mDesc.Size));
    }
    return boost::any(mElements[index]);
}

template <class T>
void Variable<T>::SetValue(unsigned int index, const boost::any& value)
{
    const T& element = boost::any_cast<const T&>(value); // the wrong type throws first
    if (index >= static_cast<unsigned int>(std::max(mDesc.Size, 0))) {
        VL_THROW("Shader variable " + Quoted(mDesc.Name) + ": element " + std::to_string(index) +
                 " set, the variable has " + std::to_string(mDesc.Size));
    }
    mElements[index] = element;
}

template <class T>
void Variable<T>::SetDescription(const VariableDesc& desc)
{
    mElements = MakeElements<T>(desc.Size);
    mDesc = desc;
}

template class Variable<Vl::Core::Math::Vector3<float>>;
template class Variable<Vl::Core::Math::Vector2<float>>;
template class Variable<unsigned int>;
template class Variable<float>;
template class Variable<Vl::Core::Math::Vector4<float>>;
template class Variable<Vl::Core::Math::Matrix4x4<float>>;
template class Variable<std::string>;
template class Variable<Vl::Orrel::Animation::Bone>;

} // namespace Vl::Orrel::Shader
