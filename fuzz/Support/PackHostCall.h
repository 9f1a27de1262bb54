/*
 * Lets a fuzz target run code that expects a host call in progress, with no host present.
 * PackPlugin answers every framework query with an empty or fixed value and serves only its text
 * files. PackHostCall builds the global data, in_data and out_data that such code reads, and
 * installs a ThreadContext over them for as long as it lives. Construct the plug-in first and keep
 * it alive longer than the PackHostCall, which stores only its address.
 */
#pragma once

#include <PluginBase/AE/PluginGlobalDataAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/DrawInfo.h>
#include <PluginBase/InputClipRequest.h>
#include <PluginBase/Misc/TextFileLoader.h>
#include <PluginBase/OutputExtent.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginBase.h>
#include <PluginBase/RenderSettings.h>

#include <Host/EffectRecords.h>

#include <nlohmann/json.hpp>

namespace fuzz {

// The plug-in object a packing script runs for: the library's embedded text files (the effect's
// packing script among them) and nothing else.
class PackPlugin : public ko::PluginBase {
public:
    ko::render::Format GetPluginRenderTargetFormat(ko::PixelChannels, ko::ChannelFormat, int32_t) override
    {
        return ko::render::Format::RGBA32Float;
    }
    // Records nothing, since nothing here renders; the remaining overrides likewise return empty
    // or fixed answers.
    void Draw(ko::OwningPtr<ko::render::CommandList>&, ko::render::Device&, const ko::DrawInfo&,
              ko::render::Texture&) override
    {
    }
    ko::OutputExtent GetOutputExtent(const nlohmann::json&, const ko::ClipInfoGetter&, glm::vec2) override { return {}; }
    std::vector<ko::InputClipRequest> GetInputClipRequests(const nlohmann::json&, const ko::ClipInfoGetter&,
                                                           glm::vec2) override
    {
        return {};
    }
    std::pair<float, float> GetClipPlanes() override { return {0.1f, 10000.0f}; }
    bool IsMSAA(const ko::ParameterCurrentValueGetter&, const ko::ParameterTemporalValueGetter&) override
    {
        return false;
    }
    ko::OwningPtr<ko::ParametersManagerBase> CreateParametersManager() override { return nullptr; }
    nlohmann::json GetPreDrawData(const ko::ParameterCurrentValueGetter&,
                                  const ko::ParameterTemporalValueGetter&) override
    {
        return nlohmann::json::object();
    }
    nlohmann::json GetDrawData(const ko::ParameterCurrentValueGetter&, const ko::ParameterTemporalValueGetter&) override
    {
        return nlohmann::json::object();
    }
    ko::RenderSettings GetRenderSettings() override { return {}; }
    uint32_t GetOutFlags() override { return 0; }
    uint32_t GetOutFlags2() override { return 0; }
    uint32_t GetUIVersion() override { return 0; }
    ko::OwningPtr<ko::ParameterValueSetter> MakeValueSetter() override { return nullptr; }
    ko::TextFileLoader& GetTextFileLoader() override { return mTextFiles; }

private:
    ko::TextFileLoader mTextFiles;
};

// A host call in progress on the calling thread for the plug-in object: its global data, in_data at
// frame 0 of 24 per second, out_data and the call's thread context. It serves no host suites.
class PackHostCall {
public:
    // Members are constructed in declaration order, and this list relies on it. mMaster takes
    // mGlobal's address, in_data's global_data takes mMaster's, and the context is built last from
    // in_data and the already zeroed out_data.
    explicit PackHostCall(ko::PluginBase& plugin)
        : mMaster(&mGlobal)
        , mInData(MakeInData(&mMaster))
        , mContext(PF_Cmd_ABOUT, &mInData, &mOutData, nullptr, nullptr)
    {
        mGlobal.mObject = &plugin;
    }
    PackHostCall(const PackHostCall&) = delete;
    // Copies are refused because in_data and the context hold addresses of this object's own
    // members.
    PackHostCall& operator=(const PackHostCall&) = delete;

private:
    static PF_InData MakeInData(void** master)
    {
        PF_InData inData{};
        inData.global_data = master;
        inData.time_step = 1;
        // A step of 1 over a scale of 24 is one frame at 24 per second. current_time stays 0 from
        // the zeroed struct, and downsampling of 1/1 keeps full resolution.
        inData.time_scale = 24;
        inData.downsample_x = {1, 1};
        inData.downsample_y = {1, 1};
        return inData;
    }

    ko::PluginGlobalData mGlobal;
    void* mMaster;
    PF_InData mInData;
    PF_OutData mOutData{};
    ko::ThreadContext mContext;
};

} // namespace fuzz
