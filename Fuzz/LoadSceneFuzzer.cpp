// Feeds arbitrary bytes to the host's scene loader as a scene document: the actors are created,
// given their properties and configured (on the software device when the document names it), and
// released again; no frame runs. Art and program files named by the document are looked up in the
// working directory, where the seeds' files are.

#include "FuzzSupport.h"

#include "Host/Scene.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    VlFuzz::QuietLog();
    static const struct TempFile {
        std::string path = "/tmp/vlfuzz-scene-" + std::to_string(getpid()) + ".xml";
        ~TempFile() { std::remove(path.c_str()); }
    } temp;
    if (FILE* file = std::fopen(temp.path.c_str(), "wb")) {
        if (size > 0) {
            std::fwrite(data, 1, size, file);
        }
        std::fclose(file);
    } else {
        return 0;
    }
    Vl::Host::Scene scene;
    VlFuzz::Guarded([&scene] { scene.Load(temp.path); });
    scene.Release();
    return 0;
}
