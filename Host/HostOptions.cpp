/*
 * Turns the host's command-line arguments into HostOptions and supplies the usage and help texts.
 * Parse walks the arguments once. An option that takes a value reads it through NextValue or
 * NonEmptyValue, which move the shared index onto that value. Numbers are range-checked, and any
 * bad argument throws an engine exception that names it. The one argument not led by a dash is the
 * scene. After the walk, help is returned without further checks; listing or describing types
 * refuses a scene and any run option; otherwise a scene is required.
 */
#include "Host/HostOptions.h"

#include "Core/Debug/Exception.h"
#include "Core/Reflection/TextValues.h"

namespace Vl::Host {

namespace {

// Frames and sizes above these are surely typing mistakes.
constexpr int MaxFrames = 1000000000;
// Upper bound of each side given to --size.
constexpr int MaxWindowSide = 16384;
// Upper bound of --threads, where 0 asks for one thread per core.
constexpr int MaxThreads = 256;

// Returns the argument after index and leaves index on it, so the caller's loop increment steps
// past the value. For ["--frames"] with index 0, 0 + 1 >= 1 holds, so it throws instead of reading
// past the end.
const std::string& NextValue(const std::vector<std::string>& arguments, size_t& index)
{
    if (index + 1 >= arguments.size()) {
        VL_THROW("Host: option " + arguments[index] + " needs a value");
    }
    return arguments[++index];
}

const std::string& NonEmptyValue(const std::vector<std::string>& arguments, size_t& index)
{
    const std::string& value = NextValue(arguments, index);
    if (value.empty()) {
        // NextValue has already moved index onto the value, so index - 1 is the option's own name.
        VL_THROW("Host: option " + arguments[index - 1] + " needs a path, not an empty text");
    }
    return value;
}

} // namespace

const char* HostOptions::Usage()
{
    return "usage: vlhost SCENE.xml [--frames N] [--dt SECONDS] [--size WxH] [--plugin PATH]...\n"
           "              [--screenshot FILE.png] [--save-frames FOLDER] [--threads N]\n"
           "              [--verbose] [--log FILE]\n"
           "       vlhost --list-types [--plugin PATH]...\n"
           "       vlhost --describe TYPE [--describe TYPE]... [--plugin PATH]...\n"
           "       vlhost --help";
}

const char* HostOptions::Help()
{
    return "Runs the scene document SCENE.xml: creates its actors by type name, sets their\n"
           "properties, configures them in document order and updates them every frame.\n"
           "\n"
           "  --frames N            stop after N frames (default: until the scene stops)\n"
           "  --dt SECONDS          seconds per frame (default: the real elapsed time)\n"
           "  --size WxH            client size of the main window (default: 640x480)\n"
           "  --plugin PATH         load one more plug-in library (repeatable)\n"
           "  --screenshot FILE     write the last presented frame as a PNG file\n"
           "  --save-frames FOLDER  write every presented frame as a numbered PNG file\n"
           "  --threads N           rasteriser threads (0: one per core)\n"
           "  --verbose             print information messages too\n"
           "  --log FILE            write every message in full (code, function, source, line)\n"
           "  --list-types          print every actor type the loaded libraries register\n"
           "  --describe TYPE       print a type's properties (value type, default) and messages\n"
           "                        (repeatable)\n"
           "  --help                print this text\n";
}

HostOptions HostOptions::Parse(const std::vector<std::string>& arguments)
{
    using namespace Core::Reflection::TextValues;
    HostOptions options;
    bool runOption = false;   // an option that only makes sense when running a scene
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--frames") {
            runOption = true;
            const std::string& text = NextValue(arguments, i);
            auto frames = ParseInt(text);
            // An empty result means the text is not a whole number. "-5" parses but fails the
            // lower bound.
            if (!frames || *frames < 0 || *frames > MaxFrames) {
                VL_THROW("Host: --frames takes a whole number from 0, not '" + text + "'");
            }
            options.frames = *frames;
        } else if (argument == "--dt") {
            runOption = true;
            const std::string& text = NextValue(arguments, i);
            auto dt = ParseFloat(text);
            // Written as !(*dt >= 0) rather than *dt < 0 so that NaN is refused too, since every
            // comparison with NaN is false.
            if (!dt || !(*dt >= 0.0f) || *dt > 3600.0f) {
                VL_THROW("Host: --dt takes seconds from 0 to 3600, not '" + text + "'");
            }
            options.dt = *dt;
        } else if (argument == "--size") {
            runOption = true;
            const std::string& text = NextValue(arguments, i);
            size_t x = text.find('x');
            // Without an 'x' both sides stay empty and the check below throws. "640x480" splits at
            // index 3 into "640" and "480".
            auto width = x == std::string::npos ? std::nullopt : ParseInt(text.substr(0, x));
            auto height = x == std::string::npos ? std::nullopt : ParseInt(text.substr(x + 1));
            if (!width || !height || *width < 1 || *height < 1 || *width > MaxWindowSide
                || *height > MaxWindowSide) {
                VL_THROW("Host: --size takes WIDTHxHEIGHT in pixels, not '" + text + "'");
            }
            options.width = *width;
            options.height = *height;
        } else if (argument == "--plugin") {
            // Does not set runOption, so a plug-in can be loaded both for a run and for
            // --list-types or --describe.
            options.plugins.push_back(NextValue(arguments, i));
        } else if (argument == "--screenshot") {
            runOption = true;
            options.screenshot = NonEmptyValue(arguments, i);
        } else if (argument == "--save-frames") {
            runOption = true;
            options.framesFolder = NonEmptyValue(arguments, i);
        } else if (argument == "--threads") {
            runOption = true;
            const std::string& text = NextValue(arguments, i);
            auto threads = ParseInt(text);
            if (!threads || *threads < 0 || *threads > MaxThreads) {
                VL_THROW("Host: --threads takes a whole number from 0 (one per core) to "
                         + std::to_string(MaxThreads) + ", not '" + text + "'");
            }
            options.threads = *threads;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--verbose") {
            options.verbose = true;
        } else if (argument == "--log") {
            // Like --verbose, --log is not a run option, so it is accepted in every mode.
            options.logFile = NonEmptyValue(arguments, i);
        } else if (argument == "--list-types") {
            options.listTypes = true;
        } else if (argument == "--describe") {
            options.describe.push_back(NonEmptyValue(arguments, i));
        } else if (!argument.empty() && argument[0] == '-') {
            VL_THROW("Host: unknown option '" + argument + "'");
        } else if (options.scene.empty()) {
            options.scene = argument;
        } else {
            VL_THROW("Host: more than one scene given ('" + options.scene + "', '" + argument + "')");
        }
    }
    // Help comes before every other check, so "--help --frames 5" with no scene still succeeds.
    if (options.help) {
        return options;
    }
    if (options.listTypes || !options.describe.empty()) {
        // For example, "--list-types --frames 3" throws here, because --frames set runOption.
        if (!options.scene.empty() || runOption) {
            VL_THROW("Host: --list-types and --describe take no scene and no run option");
        }
        return options;
    }
    if (options.scene.empty()) {
        VL_THROW("Host: no scene document given");
    }
    return options;
}

} // namespace Vl::Host
