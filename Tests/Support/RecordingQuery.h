#pragma once
// An occlusion query of the recording device.

#include "Orrel/Rendering/IQuery.h"

#include <boost/shared_ptr.hpp>

namespace Vl::TestSupport {

struct DeviceContext;

// Without a scripted result the count is the number of primitives drawn between Start and End,
// so a query around a draw reports the object visible and one around nothing reports 0.
class RecordingQuery : public Vl::Orrel::Rendering::IQuery {
public:
    // supported false: a device without occlusion queries (never ready, result 100000).
    // scripted >= 0: the result every query of this device answers.
    RecordingQuery(boost::shared_ptr<DeviceContext> context, bool supported, long long scripted);
    ~RecordingQuery() override;

    void Start() override;
    void End() override;
    bool IsReady() override;
    boost::any GetResult() override;

    // Called by the device for every hardware batch drawn while the query runs.
    void Count(int primitives) { mCounted += unsigned(primitives); }

private:
    void Detach();

    boost::shared_ptr<DeviceContext> mContext;
    bool mSupported;
    long long mScripted;
    bool mRunning = false;
    bool mReady = false;
    unsigned int mCounted = 0;
};

} // namespace Vl::TestSupport
