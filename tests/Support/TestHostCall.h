#pragma once

#include <PluginBase/AE/PluginGlobalDataAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/HostCall.h>

#include <Host/EffectRecords.h>

#include <string>

namespace ko::test {

// A host call in progress on the calling thread, for code that reads the current call: its own
// in_data and out_data, the plug-in object in a global-data record and the call's thread context.
// It has no host suites: code that acquires one gets the missing-suite error.
class TestHostCall {
public:
    explicit TestHostCall(PluginBase* plugin = nullptr, Time time = {0, 1, 24})
        : mMaster(&mGlobal)
        , mInData(MakeInData(&mMaster, time))
        , mContext(PF_Cmd_ABOUT, &mInData, &mOutData, nullptr, nullptr)
    {
        mGlobal.mObject = plugin;
    }
    TestHostCall(const TestHostCall&) = delete;
    TestHostCall& operator=(const TestHostCall&) = delete;

    void SetPlugin(PluginBase* plugin) { mGlobal.mObject = plugin; }

    void SetTime(Time time)
    {
        mInData.current_time = time.mTime;
        mInData.time_step = time.mTimeStep;
        mInData.time_scale = time.mTimeScale;
    }

    std::string Message() const { return mOutData.return_msg; }

    PluginGlobalData mGlobal;
    void* mMaster;
    PF_InData mInData;
    PF_OutData mOutData{};

private:
    static PF_InData MakeInData(void** master, Time time)
    {
        PF_InData inData{};
        inData.global_data = master;
        inData.current_time = time.mTime;
        inData.time_step = time.mTimeStep;
        inData.time_scale = time.mTimeScale;
        inData.downsample_x = {1, 1};
        inData.downsample_y = {1, 1};
        return inData;
    }

    ThreadContext mContext;
};

} // namespace ko::test
