#pragma once
// One run of an example scene of Examples/physics through the real vlhost, with a pose probe for
// each named target: the host's status and output, what its log holds of code 2 and up, and the
// poses of every target frame by frame.

#include <map>
#include <string>
#include <vector>

namespace PhysicsScene {

struct Point {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    // A group's drawn scale along its own x (the length of its transform's first row), and where
    // its own y axis points (its transform's second row, unit length); 1 and (0, 1, 0) for
    // anything else.
    float scaleX = 1.0f;
    float upX = 0.0f;
    float upY = 1.0f;
    float upZ = 0.0f;
};

struct SceneRun {
    int status = -1;
    std::string output;
    std::string failures; // what the run's full log holds of code 2 and up
    std::string framesFolder;
    std::map<std::string, std::vector<Point>> poses;
};

// Runs the scene file (a name in Examples/physics) for the frames at 1/30 s, each target given
// a probe; `extraProbes` are further probe elements put in as they are; with `saveFrames` the
// rendered frames go to a temporary folder.
SceneRun RunScene(const std::string& file, const std::vector<std::string>& targets,
                  const std::string& extraProbes, int frames, bool saveFrames);
// The same for a scene given as text (its art named from Examples/physics), saved as `name`.
SceneRun RunSceneText(const std::string& name, std::string scene,
                      const std::vector<std::string>& targets, const std::string& extraProbes,
                      int frames, bool saveFrames);

} // namespace PhysicsScene
