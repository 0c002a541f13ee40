#pragma once
// Tangent-space mesh mender: per-vertex normals, texture coordinates and tangent frames of an
// indexed triangle mesh given as named float arrays.

#include <string>
#include <vector>

// Works on plain arrays and knows nothing of shader variables (MenderCompiler translates).
//
// Array names with a meaning: "position", "normal", "tex0" (the texture coordinates that
// define the tangent frame), "tangent", "binormal" and "indices" (three vertex indices per
// triangle). Every other array is carried along: its values are copied whenever a vertex is
// duplicated (seam fix, crease split), so all outputs keep one value per vertex.
class TangentMender {
public:
    // One named array: three floats per vertex (shorter values padded with zeros), or, for the
    // array named "indices", the triangle index list.
    struct Attribute {
        std::string name;
        std::vector<unsigned int> indices;
        std::vector<float> data;
    };

    // wrapMode: WrapFixSeam duplicates vertices along the seam of wrapped texture coordinates
    // and averages the frames of the copies; any other value leaves the seam alone.
    static constexpr int WrapFixSeam = 2;
    static constexpr int WrapNone = 3;
    // normalMode: NormalUnitFaces lets every triangle count alike in a vertex normal; any
    // other value weights each triangle by the sine of its corner angle.
    static constexpr int NormalUnitFaces = 5;

    // Computes the arrays named in outputs (their contents are replaced) from inputs.
    // creaseAngle (radians) matters only with noCreaseSplit false: triangles across an edge
    // whose frames differ by more than it get their own copies of the edge's vertices.
    // textureMatrix: null, or 16 floats (row-vector convention, translation in 12..14) applied
    // to "tex0". The output list ends up with inputs.size() + 4 entries plus any arrays the
    // computation appends ("normal", "tex0", "tangent", "binormal").
    // Returns false and appends a message to GetMessages() when "indices" or "position" is
    // missing from either list, or when the arrays do not fit together (an array whose length
    // is not three floats per vertex, a triangle that names a vertex that does not exist).
    bool Mend(const std::vector<Attribute>& inputs, std::vector<Attribute>& outputs,
              float creaseAngle, const float* textureMatrix, bool noCreaseSplit, int wrapMode,
              int normalMode);

    // Messages of failed calls, oldest first.
    const std::vector<std::string>& GetMessages() const { return mMessages; }

private:
    std::vector<std::string> mMessages;
};
