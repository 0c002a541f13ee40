/*
 * Runs an example scene through the host program and turns the program's printed output into a
 * track of poses for each target. RunScene reads the scene text from the physics example folder
 * and hands it to RunSceneText. That function adds one PoseProbe actor per target, writes the
 * scene to a temporary file and runs the host at a fixed step and picture size. It then gathers
 * the exit status, the output, the failures in the log, and each "Pose" line, keyed by target
 * name.
 */
#include "PhysicsKarma/Scene/SceneRun.h"

#include "Support/HostLog.h"
#include "Support/RunProgram.h"
#include "Support/TempFiles.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace PhysicsScene {

SceneRun RunScene(const std::string& file, const std::vector<std::string>& targets,
                  const std::string& extraProbes, int frames, bool saveFrames)
{
    std::ifstream example(std::string(VL_PHYSICS_DIR) + "/" + file);
    std::stringstream text;
    text << example.rdbuf();
    return RunSceneText(file, text.str(), targets, extraProbes, frames, saveFrames);
}

SceneRun RunSceneText(const std::string& file, std::string scene,
                      const std::vector<std::string>& targets, const std::string& extraProbes,
                      int frames, bool saveFrames)
{
    SceneRun r;
    std::string probes;
    for (const std::string& target : targets) {
        probes += "  <Actor Class=\"PhysicsTest::PoseProbe\" Id=\"Probe" + target +
                  "\" Target=\"" + target + "\"/>\n";
    }
    // The probes go just before the last "</Scene>", so they become elements of the scene itself.
    scene.insert(scene.rfind("</Scene>"), probes + extraProbes);
    const std::string fileName = Vl::Tests::TempPath(file);
    std::ofstream(fileName) << scene;
    const std::string log = Vl::Tests::TempPath(file + ".log");
    // A step of 0.0333333 s is 1/30 s, the frame time the tests' free-fall and bounce figures
    // assume; 80x60 is the picture size the frame test checks.
    std::vector<std::string> arguments = {fileName,      "--plugin", VL_PHYSICS_PROBE,
                                          "--frames",    std::to_string(frames),
                                          "--dt",        "0.0333333",
                                          "--size",      "80x60",
                                          "--verbose",   "--log",
                                          log};
    if (saveFrames) {
        r.framesFolder = Vl::Tests::TempPath("frames");
        arguments.insert(arguments.end(), {"--save-frames", r.framesFolder});
    }
    const Vl::Tests::ProgramRun program =
        Vl::Tests::RunProgram(VL_HOST_PROGRAM, arguments, VL_PHYSICS_DIR);
    r.status = program.status;
    r.output = program.output;
    r.failures = Vl::Tests::LoggedFailures(log);
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        char name[64];
        int frame = 0;
        Point p;
        // Searching for "Pose " skips whatever the logger prints before it on the line.
        const std::size_t at = line.find("Pose ");
        if (at != std::string::npos &&
            std::sscanf(line.c_str() + at, "Pose %63s frame %d at %f %f %f scale %f up %f %f %f",
                        name, &frame, &p.x, &p.y, &p.z, &p.scaleX, &p.upX, &p.upY,
                        &p.upZ) >= 5) {
            // A line counts once name, frame and position are read (at least 5 fields); any fields
            // not read keep Point's defaults of scale 1 and up (0, 1, 0). Poses are appended in
            // output order, and %63s keeps the name within its 64-byte buffer.
            r.poses[name].push_back(p);
        }
    }
    return r;
}

} // namespace PhysicsScene
