#pragma once
// The command line of vlhost:
//   vlhost SCENE.xml [--frames N] [--dt SECONDS] [--size WxH] [--plugin PATH]...
//                    [--screenshot FILE] [--save-frames FOLDER] [--threads N]
//                    [--verbose] [--log FILE]
//   vlhost --list-types [--plugin PATH]...
//   vlhost --describe TYPE [--describe TYPE]... [--plugin PATH]...
//   vlhost --help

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
    bool verbose = false;               // information messages (code 1) on the console too
    std::string logFile;                // every message in full goes here ("" none)
    bool listTypes = false;             // list the actor types instead of running a scene
    std::vector<std::string> describe;  // describe these types instead of running a scene
    bool help = false;                  // print the usage and the options, and run nothing

    // Parses the arguments after the program name. Throws Vl::Core::Debug::Exception with a
    // message naming the bad argument. A scene is required unless a type question is asked
    // (--list-types or --describe), which takes no scene and no run option.
    static HostOptions Parse(const std::vector<std::string>& arguments);
    static const char* Usage();
    // The usage followed by one line per option.
    static const char* Help();
};

} // namespace Vl::Host
