#pragma once

#include "AE/TestPlugin.h"

#include <PluginBase/AE/EffectMainAE.h>

#include <GlimmerholdHost/EffectHost.h>

#include <gtest/gtest.h>

namespace ko::test {

// The host stand-in driving this program's EffectMain with the test plug-in.
class HostFixture : public ::testing::Test {
protected:
    explicit HostFixture(host::HostOptions options = {})
        : mHost(host::Module::FromEntryPoints(&EffectMainAE), options)
    {
        TestPluginScript::Get().Reset();
    }
    ~HostFixture() override { TestPluginScript::Get().Reset(); }

    // Runs body as the plug-in's operation during cmd.
    PF_Err SendRunning(PF_Cmd cmd, const std::string& operation, std::function<void()> body, void* extra = nullptr)
    {
        Script().mOperations[operation] = std::move(body);
        return mHost.Send(cmd, extra);
    }

    static TestPluginScript& Script() { return TestPluginScript::Get(); }

    host::EffectHost mHost;
};

} // namespace ko::test
