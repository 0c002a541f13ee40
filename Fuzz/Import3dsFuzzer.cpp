// Feeds arbitrary bytes to the 3DS importer through ImportAsset. The importer reads files only,
// so each input is written to a file of this process first.

#include "FuzzSupport.h"

#include "Orrel/Art/AssetIo.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VlFuzz::QuietLog();
    // The file of this process, removed when the fuzzer exits.
    static const struct TempFile {
        std::string path = "/tmp/vlfuzz-" + std::to_string(getpid()) + ".3ds";
        ~TempFile() { std::remove(path.c_str()); }
    } temp;
    const std::string& path = temp.path;
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size > 0) {
            std::fwrite(data, 1, size, file);
        }
        std::fclose(file);
    } else {
        return 0;
    }
    VlFuzz::Guarded([&path] { Vl::Orrel::Art::ImportAsset(path); });
    return 0;
}
