// The plug-in object of the test module: a module built like Glimmerhold.so around a plug-in that
// keeps host memory across calls, so that the host stand-in can drive the real entry point.

#include <PluginBase/AE/AllocatorAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/Misc/TextFileLoader.h>
#include <PluginBase/PluginBase.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kKeptSize = 64;

class ModulePlugin : public ko::PluginBase {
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

    ko::OwningPtr<ko::ParameterValueSetter> MakeValueSetter() override { KO_FAIL("No value setter"); }
    ko::TextFileLoader& GetTextFileLoader() override { return mTextFiles; }

    // An unlocked block that the host may move between calls, and a locked one it may not.
    void GlobalSetup() override
    {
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
    void SequenceSetup() override { CheckKept(); }
    void SequenceResetup() override { CheckKept(); }
    void SequenceFlatten() override { CheckKept(); }
    void SequenceSetdown() override { CheckKept(); }
    void About() override { CheckKept(); }
    void GlobalSetdown() override { CheckKept(); }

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

    ko::TextFileLoader mTextFiles;
    PF_Handle mKept = nullptr;
    unsigned char* mScratch = nullptr;
};

} // namespace

ko::OwningPtr<ko::PluginBase> CreatePlugin()
{
    return ko::MakeOwningAs<ko::PluginBase, ModulePlugin>();
}
