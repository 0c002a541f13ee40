#pragma once
// The command line of vlhost:
//   vlhost SCENE.xml [--frames N] [--dt SECONDS] [--size WxH] [--plugin PATH]...
//                    [--screenshot FILE] [--save-frames FOLDER] [--threads N]

#include <string>
#include <vector>

namespace Vl::Host {

struct HostOptions {
    std::string scene;
    int frames = -1;              // -1: until the application stops
    float dt = -1.0f;             // below 0: real elapsed time
    int width = 640;
    int height = 480;
    std::vector<std::string> plugins;   // extra libraries loaded after the engine's
    std::string screenshot;             // the last presented frame goes here ("" none)
    std::string framesFolder;           // every presented frame goes here ("" none)
    int threads = -1;                   // rasteriser threads; -1 leaves the default, 0 one per core

    // Parses the arguments after the program name. Throws Vl::Core::Debug::Exception with a
    // message naming the bad argument.
    static HostOptions Parse(const std::vector<std::string>& arguments);
    static const char* Usage();
};

} // namespace Vl::Host
