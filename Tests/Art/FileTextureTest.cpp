#include "Orrel/Art/Textures/FileTexture.h"

#include "Orrel/Dag/CurrentDevice.h"
#include "Orrel/Rendering/RenderingUtility.h"
#include "Orrel/Rendering/SurfaceDesc.h"
#include "Support/EngineState.h"
#include "Support/RecordingDevice.h"
#include "Support/RecordingTexture.h"

#include "Core/Data/Chunk.h"
#include "Core/Data/ResourceManager.h"
#include "Core/Data/Resources/BitmapResource.h"
#include "Core/Debug/Exception.h"
#include "Core/Debug/LogCapture.h"
#include "Core/Drawing/Bitmap.h"
#include "Core/Drawing/ImageFile.h"

#include <gtest/gtest.h>

using Vl::Core::Data::Chunk;
using Vl::Orrel::Art::Textures::FileTexture;
using Vl::TestSupport::DeviceMethod;

namespace {

const Vl::Core::Drawing::PixelFormat Argb32(32, 0xff0000u, 0xff00u, 0xffu, 0xff000000u,
                                            Vl::Core::Drawing::PixelFormat::IntegerFlag);

// A chunk with one "Layer" per image file, each written as a small PNG.
boost::shared_ptr<Chunk> Layers(int count, int width, int height)
{
    auto chunk = Chunk::Create("FileTexture");
    for (int i = 0; i < count; ++i) {
        const std::string name = "layer" + std::to_string(i) + "_" + std::to_string(width) +
                                 "x" + std::to_string(height) + ".png";
        Vl::Core::Drawing::Bitmap bitmap(width, height, Argb32);
        Vl::Core::Drawing::SaveImageFile(bitmap, name);
        chunk->Add(Chunk::Create("Layer", name));
    }
    return chunk;
}

class FileTextureTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        device.reset(new RecordingDevice());
        Vl::Orrel::Dag::SetCurrentDevice(device);
    }
    void TearDown() override { Vl::Orrel::Dag::SetCurrentDevice(nullptr); }

    // Loaded images, the level of detail and the current device start and end as at start.
    Vl::TestSupport::EngineStateGuard engineState;
    boost::intrusive_ptr<RecordingDevice> device;
    Vl::Core::Debug::LogCapture log;
};

} // namespace

TEST_F(FileTextureTest, LayerCountChoosesTheKindOfTexture)
{
    struct Case {
        int layers;
        const char* log;
        bool made; // the recording device makes no volume textures
    };
    for (const Case& c : {Case{1, "Creating 2D texture.", true}, Case{6, "Creating cube map", true},
                          Case{2, "Creating volume texture.", false}}) {
        SCOPED_TRACE(c.layers);
        device->ClearCalls();
        boost::intrusive_ptr<FileTexture> texture(new FileTexture());
        auto chunk = Layers(c.layers, 16, 16);
        if (c.made) {
            texture->Configure(chunk, false);
            ASSERT_TRUE(texture->GetTexture());
            auto* recorded = dynamic_cast<Vl::TestSupport::RecordingTexture*>(texture->GetTexture().get());
            ASSERT_NE(recorded, nullptr);
            EXPECT_EQ(recorded->GetKind(), c.layers);
            EXPECT_EQ(device->CountCalls(DeviceMethod::TextureBlit), size_t(c.layers));
        } else {
            try {
                texture->Configure(chunk, false);
                ADD_FAILURE() << "no exception";
            } catch (const Vl::Core::Debug::Exception& e) {
                EXPECT_STREQ(e.what(), "Unable to create texture from given bitmap.");
            }
            // The refusal names no file: a line before it names the texture, the layers and
            // what they asked for.
            EXPECT_TRUE(log.Contains(2, "Error: file texture \"\": its 2 layers (the first "
                                        "\"layer0_16x16.png\", 16 x 16) make a volume texture, "
                                        "which this device could not make."))
                << ::testing::PrintToString(log.GetMessages());
        }
        auto calls = device->GetCalls(DeviceMethod::CreateTexture);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].Arg<int>(1), c.layers);
        EXPECT_EQ(calls[0].Arg<Vl::Orrel::Rendering::SurfaceDesc>(0).type, 1);
        EXPECT_TRUE(log.Contains(1, c.log));
    }
}

TEST_F(FileTextureTest, ImagesAreResizedToPowersOfTwoAndReloadKeepsTheTexture)
{
    boost::intrusive_ptr<FileTexture> texture(new FileTexture());
    auto chunk = Layers(1, 20, 1);
    texture->Configure(chunk, false);
    auto first = texture->GetTexture();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetDesc().width, 32);
    EXPECT_EQ(first->GetDesc().height, 2);
    texture->Configure(chunk, true);
    EXPECT_EQ(texture->GetTexture(), first);
    EXPECT_EQ(device->CountCalls(DeviceMethod::CreateTexture), 1u);
}

TEST_F(FileTextureTest, LayersAreHalvedByTheTextureLevelOfDetail)
{
    // The universe's level of detail shrinks file textures like every other device texture.
    // A second texture of the same file is halved from the file's size too: the loaded image
    // the two share is left as it was read.
    Vl::Orrel::Rendering::SetTextureLod(2);
    auto chunk = Layers(1, 64, 16);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        boost::intrusive_ptr<FileTexture> texture(new FileTexture());
        texture->Configure(chunk, false);
        ASSERT_TRUE(texture->GetTexture());
        EXPECT_EQ(texture->GetTexture()->GetDesc().width, 16);
        EXPECT_EQ(texture->GetTexture()->GetDesc().height, 4);
    }
    Vl::Orrel::Rendering::SetTextureLod(0);
}

// A layer past the device's largest texture (4096 here) is read no larger than the texture it
// ends as, at the level of detail too, and the texture is what the whole image would have made.
TEST_F(FileTextureTest, LayersPastTheLargestTextureAreReadNoLargerThanItNeeds)
{
    struct Case {
        int lod;
        int readWidth;
        int textureWidth;
    };
    for (const Case& c : {Case{0, 4096, 4096}, Case{1, 8192, 4096}, Case{2, 16384, 4096}}) {
        SCOPED_TRACE(c.lod);
        Vl::TestSupport::ResetEngineState();
        Vl::Orrel::Dag::SetCurrentDevice(device);
        Vl::Orrel::Rendering::SetTextureLod(c.lod);
        auto chunk = Layers(1, 16384, 8);
        boost::intrusive_ptr<FileTexture> texture(new FileTexture());
        texture->Configure(chunk, false);
        ASSERT_TRUE(texture->GetTexture());
        EXPECT_EQ(texture->GetTexture()->GetDesc().width, c.textureWidth);
        const int id = Vl::Core::Data::GetResourceManager().GetResourceId(
            chunk->GetChildren("Layer").front()->GetValue());
        const auto resource =
            Vl::Core::Data::GetResource<Vl::Core::Data::Resources::BitmapResource>(id);
        EXPECT_EQ(resource->GetBitmap()->GetWidth(), c.readWidth);
        // Bitmap resources loaded elsewhere are read at their size again.
        EXPECT_EQ(Vl::Core::Data::Resources::BitmapResource::GetLargestWidth(),
                  Vl::Core::Drawing::MaxImageFileSide);
    }
}

TEST_F(FileTextureTest, FailuresThrowClearMessages)
{
    boost::intrusive_ptr<FileTexture> texture(new FileTexture());
    texture->SetId("Sky");

    // A location no resource kind reads, and an image file that is not there.
    auto unknown = Chunk::Create("FileTexture");
    unknown->Add(Chunk::Create("Layer", "no-such-image.xyz"));
    try {
        texture->Configure(unknown, false);
        ADD_FAILURE() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_STREQ(e.what(), "Unable to find resource.");
    }
    auto missing = Chunk::Create("FileTexture");
    missing->Add(Chunk::Create("Layer", "no-such-image.png"));
    try {
        texture->Configure(missing, false);
        ADD_FAILURE() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-image.png"), std::string::npos) << e.what();
    }

    auto cube = Layers(6, 32, 16);
    EXPECT_THROW(texture->Configure(cube, false), Vl::Core::Debug::Exception);

    Vl::Orrel::Dag::SetCurrentDevice(nullptr);
    auto one = Layers(1, 8, 8);
    try {
        texture->Configure(one, false);
        ADD_FAILURE() << "no exception";
    } catch (const Vl::Core::Debug::Exception& e) {
        EXPECT_NE(std::string(e.what()).find("\"Sky\""), std::string::npos) << e.what();
    }
    EXPECT_FALSE(texture->GetTexture());

    boost::intrusive_ptr<FileTexture> empty(new FileTexture());
    auto none = Chunk::Create("FileTexture");
    empty->Configure(none, false);
    EXPECT_FALSE(empty->GetTexture());
}

// A volume texture the device cannot hold is refused naming the texture, the layer and the
// device's limit, before anything reaches the device (and, for too many layers, before any
// layer is decoded).
TEST_F(FileTextureTest, VolumesBeyondTheDeviceAreRefusedNamingTheLayerAndTheLimit)
{
    const int extent = device->GetCaps().MaxVolumeExtent;
    ASSERT_GT(extent, 0);
    auto wide = Layers(2, extent * 2, 8);
    auto deep = Chunk::Create("FileTexture");
    const std::string one = Layers(1, 8, 8)->GetChildren("Layer").front()->GetValue();
    for (int i = 0; i <= extent; ++i) {
        deep->Add(Chunk::Create("Layer", one));
    }
    struct Case {
        boost::shared_ptr<Chunk> chunk;
        std::string file;
        std::string fault;
    };
    const Case cases[] = {
        {wide, wide->GetChildren("Layer").front()->GetValue(),
         "volume texture of " + std::to_string(extent * 2) + " x 8"},
        {deep, one, std::to_string(extent + 1) + " layers"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        boost::shared_ptr<Chunk> chunk = c.chunk;
        device->ClearCalls();
        boost::intrusive_ptr<FileTexture> texture(new FileTexture());
        texture->SetId("Fog");
        try {
            texture->Configure(chunk, false);
            ADD_FAILURE() << "no exception";
        } catch (const Vl::Core::Debug::Exception& e) {
            const std::string message = e.GetMessage();
            for (const std::string& part :
                 {std::string("\"Fog\""), "\"" + c.file + "\"", c.fault,
                  "largest volume extent, " + std::to_string(extent) + "."}) {
                EXPECT_NE(message.find(part), std::string::npos) << part << " in " << message;
            }
        }
        EXPECT_FALSE(texture->GetTexture());
        EXPECT_EQ(device->CountCalls(DeviceMethod::CreateTexture), 0u);
    }
}

// A layer list that repeats files (a cube map of one sky picture on several faces, a volume of
// repeated slices) prepares each distinct file once: every layer naming it is uploaded from the
// same resized and reformatted copy (once one copy was made and converted per layer: 40 layers of
// one 4096 x 4096 picture took a minute and gigabytes).
TEST_F(FileTextureTest, RepeatedLayersArePreparedOnceForEveryFile)
{
    // 20 x 20, halved by the level of detail and resized to 16 x 16, once.
    Vl::Orrel::Rendering::SetTextureLod(1);
    auto files = Layers(2, 20, 20);
    const std::string a = files->GetChildren("Layer")[0]->GetValue();
    const std::string b = files->GetChildren("Layer")[1]->GetValue();
    auto chunk = Chunk::Create("FileTexture");
    for (const std::string& name : {a, b, a, a, b, a}) {
        chunk->Add(Chunk::Create("Layer", name));
    }
    boost::intrusive_ptr<FileTexture> texture(new FileTexture());
    texture->Configure(chunk, false);
    ASSERT_TRUE(texture->GetTexture());
    const auto blits = device->GetCalls(DeviceMethod::TextureBlit);
    ASSERT_EQ(blits.size(), 6u);
    const auto pixels = [&blits](std::size_t i) { return blits[i].Arg<const void*>(4); };
    for (std::size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(blits[i].Arg<int>(0), int(i));
        EXPECT_EQ(blits[i].Arg<int>(1), 16);
    }
    EXPECT_EQ(pixels(2), pixels(0));
    EXPECT_EQ(pixels(3), pixels(0));
    EXPECT_EQ(pixels(5), pixels(0));
    EXPECT_EQ(pixels(4), pixels(1));
    EXPECT_NE(pixels(1), pixels(0));
}
