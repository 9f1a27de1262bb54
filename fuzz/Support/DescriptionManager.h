#pragma once

#include <PluginBase/Misc/BinFileLoader.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>

#include <string>
#include <utility>

namespace fuzz {

// A parameters manager over a description given as text, with the embedded files of the library.
class DescriptionManager : public ko::ParametersManagerBase {
public:
    explicit DescriptionManager(std::string description)
        : mDescription(std::move(description))
    {
    }

    std::string GetDescriptionJSON() override { return mDescription; }

    void Load(ko::HostApplication host) { Init(host, false, mFiles); }

private:
    std::string mDescription;
    // Outlives the content provider, which reads the logos from it.
    ko::BinFileLoader mFiles;
};

// A manager loaded once for the whole run.
struct LoadedManager {
    LoadedManager(std::string description, ko::HostApplication host)
        : mManager(std::move(description))
    {
        mManager.Load(host);
    }

    DescriptionManager mManager;
};

} // namespace fuzz
