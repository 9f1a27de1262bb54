#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/CommandList.h>

#include <utility>

namespace ko::render {

// Keeps one object alive until the GPU has finished a command list, then releases it.
template <typename T>
class CommandListFinishedReleaseObjectCallback : public CommandListFinishedCallback {
public:
    explicit CommandListFinishedReleaseObjectCallback(OwningPtr<T> object)
        : mObject(std::move(object))
    {
    }

    void OnCommandListFinished() override { mObject.reset(); }

private:
    OwningPtr<T> mObject;
};

} // namespace ko::render
