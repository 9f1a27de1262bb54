// The plug-in object of the test module: a module built like Glimmerhold.so around a plug-in that
// runs the framework's own set-up, sequence data and clean-up on the fake render, and keeps host
// memory across calls, so that the host stand-in can drive the real entry points.

#include "Render/Fake/FakeRender.h"
#include "Support/TestIdentity.h"
#include "Support/TestPluginBase.h"

#include <PluginBase/AE/AllocatorAE.h>
#include <PluginBase/AE/PiPLAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/PluginBase.h>

#include <algorithm>
#include <cstring>

namespace {

namespace identity = ko::test::identity;

constexpr std::size_t kKeptSize = 64;

constexpr ko::PiPLDescription kDescription{
    identity::kPluginName,
    identity::kPluginCategory,
    identity::kPluginMatchName,
    ko::MakeVersionWord(identity::kMajorVersion, identity::kMinorVersion, identity::kBugVersion,
                        identity::kBetaVersion),
    ko::ComposeOutFlags(0, false),
    ko::ComposeOutFlags2(0),
};

KO_DEFINE_PIPL(kDescription);

// The module draws with the fake render wherever the framework asks for Vulkan.
const ko::test::FakeRenderAsVulkan kFakeRender;

class ModulePlugin : public ko::test::TestPluginBase {
public:
    ~ModulePlugin() override
    {
        try {
            ko::handle::Dispose(mKept);
            ko::handle::Delete(mScratch);
        } catch (...) {
            ko::LogCurrentException(true);
        }
    }

    // An unlocked block that the host may move between calls, and a locked one it may not.
    void GlobalSetup() override
    {
        TestPluginBase::GlobalSetup();
        mKept = ko::handle::New(kKeptSize);
        auto* kept = static_cast<unsigned char*>(ko::handle::Lock(mKept));
        for (std::size_t i = 0; i < kKeptSize; ++i) {
            kept[i] = static_cast<unsigned char>(i);
        }
        ko::handle::Unlock(mKept);
        mScratch = static_cast<unsigned char*>(ko::handle::NewLocked(16));
        std::fill_n(mScratch, 16, 0x5A);
    }

    void ParamsSetup() override { CheckKept(); }
    void About() override { CheckKept(); }

    void SequenceSetup() override
    {
        CheckKept();
        TestPluginBase::SequenceSetup();
    }
    void SequenceResetup() override
    {
        CheckKept();
        TestPluginBase::SequenceResetup();
    }
    void SequenceFlatten() override
    {
        CheckKept();
        TestPluginBase::SequenceFlatten();
    }
    void GetFlattenedSequenceData() override
    {
        CheckKept();
        TestPluginBase::GetFlattenedSequenceData();
    }
    void SequenceSetdown() override
    {
        CheckKept();
        TestPluginBase::SequenceSetdown();
    }
    void GlobalSetdown() override
    {
        CheckKept();
        TestPluginBase::GlobalSetdown();
    }

private:
    void CheckKept()
    {
        const auto* kept = static_cast<const unsigned char*>(ko::handle::Lock(mKept));
        bool intact = true;
        for (std::size_t i = 0; i < kKeptSize; ++i) {
            intact = intact && kept[i] == static_cast<unsigned char>(i);
        }
        ko::handle::Unlock(mKept);
        if (!intact || std::count(mScratch, mScratch + 16, 0x5A) != 16) {
            KO_FAIL("A block kept across calls lost its content");
        }
    }

    PF_Handle mKept = nullptr;
    unsigned char* mScratch = nullptr;
};

} // namespace

ko::OwningPtr<ko::PluginBase> CreatePlugin()
{
    return ko::MakeOwningAs<ko::PluginBase, ModulePlugin>();
}
