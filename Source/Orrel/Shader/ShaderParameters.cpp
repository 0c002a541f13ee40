#include "Orrel/Shader/ShaderParameters.h"

#include "Orrel/Rendering/ITexture.h"
#include "Orrel/Shader/ITextureProvider.h"

#include "Core/Data/Chunk.h"
#include "Core/Debug/Log.h"
#include "Core/Engine/Actor.h"
#include "Core/Math/ScanNumber.h"
#include "Core/Reflection/Convert.h"
#include "Core/Reflection/QueryInterfaceOf.h"
#include "Core/Reflection/TypeOf.h"

#include <cctype>
#include <string>

namespace Vl::Orrel::Shader {

using Vl::Core::Data::Chunk;
using Vl::Core::Data::ChunkPtr;
using Vl::Orrel::Rendering::IProgram;

namespace {

IProgram::Filter ReadFilter(const std::string& text)
{
    if (text == "None") {
        return IProgram::Filter::None;
    }
    if (text == "Trilinear") {
        return IProgram::Filter::Trilinear;
    }
    if (text == "Anisotropic") {
        return IProgram::Filter::Anisotropic;
    }
    return IProgram::Filter::Bilinear; // "Bilinear", and every other text
}

template <class T>
T ConvertText(const std::string& text)
{
    return boost::any_cast<T>(
        Vl::Core::Reflection::Convert(boost::any(text), Vl::Core::Reflection::GetTypeOf<T>()));
}

// The longest leading decimal number of the text ("1.5s" reads 1.5, "1e" reads 1, "2e+x" reads
// 2), or 0 when it starts with none; independent of the global locale. A number beyond the
// float range reads as infinity of its sign, however far beyond.
float ReadLeadingNumber(const std::string& text)
{
    const auto digit = [&text](std::size_t i) {
        return i < text.size() && text[i] >= '0' && text[i] <= '9';
    };
    std::size_t end = 0;
    while (end < text.size() && std::isspace(static_cast<unsigned char>(text[end]))) {
        ++end;
    }
    if (end < text.size() && (text[end] == '+' || text[end] == '-')) {
        ++end;
    }
    bool digits = false;
    for (; digit(end); ++end) {
        digits = true;
    }
    if (end < text.size() && text[end] == '.') {
        ++end;
        for (; digit(end); ++end) {
            digits = true;
        }
    }
    if (!digits) {
        return 0.0f;
    }
    // An exponent counts only with at least one digit after its mark and sign.
    if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        std::size_t exponent = end + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) {
            ++exponent;
        }
        if (digit(exponent)) {
            for (end = exponent; digit(end); ++end) {
            }
        }
    }
    // The decimal prefix read as the scan directive reads element texts: beyond the float range
    // an infinity of its sign, below it 0.
    const std::string number = text.substr(0, end);
    float value = 0.0f;
    Vl::Core::Math::ScanFloat(number.data(), number.data() + number.size(), value);
    return value;
}

void ReadTexture(const Chunk& child, const std::string& name, ProgramParams& params)
{
    const std::string value = child.GetAttribute("Value");
    boost::intrusive_ptr<Vl::Core::Engine::Actor> actor =
        Vl::Core::Engine::FindActor(Vl::Core::Engine::Identifier(value));
    boost::intrusive_ptr<ITextureProvider> provider =
        Vl::Core::Reflection::QueryInterfaceOf<ITextureProvider>(actor);
    if (!provider) {
        VL_LOG(1, "Warning: texture parameter \"" + name + "\" names \"" + value +
                      "\", which is no texture provider; the parameter is skipped.");
        return;
    }
    TextureParam texture;
    texture.Texture = provider->GetTexture();
    texture.Filter = ReadFilter(child.GetAttribute("Filter"));
    texture.Mipmap =
        child.HasAttribute("Mipmap") ? ConvertText<bool>(child.GetAttribute("Mipmap")) : true;
    params.Textures[name] = texture;
}

} // namespace

void ReadShaderParameters(boost::shared_ptr<Chunk>& chunk, ProgramParams& params)
{
    if (!chunk) {
        return;
    }
    for (const ChunkPtr& child : chunk->GetChildren("Param")) {
        const std::string name = child->GetAttribute("Name");
        const std::string type = child->GetAttribute("Type");
        if (type == "Float") {
            params.Floats[name] = ConvertText<float>(child->GetAttribute("Value"));
        } else if (type == "Vector4") {
            params.Vectors[name] =
                ConvertText<Vl::Core::Math::Vector4<float>>(child->GetAttribute("Value"));
        } else if (type == "Texture") {
            ReadTexture(*child, name, params);
        } else {
            // A mistyped type ("Vector", "float") would leave the program's value at zero
            // without a word: the parameter is still skipped, but as a visible error.
            VL_LOG(2, "Error: shader parameter \"" + name + "\" has the unknown Type \"" + type +
                          "\" (known: \"Float\", \"Vector4\", \"Texture\"); the parameter is "
                          "skipped.");
        }
    }
}

void ReadTrackParameters(boost::shared_ptr<Chunk>& chunk, std::vector<TrackParam>& tracks)
{
    if (!chunk) {
        return;
    }
    for (const ChunkPtr& child : chunk->GetChildren("Track")) {
        TrackParam track;
        track.Name = child->GetAttribute("Name");
        track.Start = ReadLeadingNumber(child->GetAttribute("Start"));
        track.End = ReadLeadingNumber(child->GetAttribute("End"));
        tracks.push_back(track);
    }
}

} // namespace Vl::Orrel::Shader
