// Feeds arbitrary bytes to the asset-document importer as an "xvf" stream.

#include "FuzzSupport.h"

#include "Orrel/Art/AssetIo.h"

#include "Core/Io/MemoryStream.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VlFuzz::QuietLog();
    Vl::Core::Io::MemoryStream stream(std::string(reinterpret_cast<const char*>(data), size));
    VlFuzz::Guarded([&stream] { Vl::Orrel::Art::ImportAsset(stream, "xvf"); });
    return 0;
}
