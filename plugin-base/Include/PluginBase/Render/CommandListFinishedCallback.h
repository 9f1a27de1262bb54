#pragma once

namespace ko::render {

// Run once the GPU has finished a command list, typically to release what the list still used.
class CommandListFinishedCallback {
public:
    CommandListFinishedCallback() = default;
    virtual ~CommandListFinishedCallback() = default;
    CommandListFinishedCallback(const CommandListFinishedCallback&) = delete;
    CommandListFinishedCallback& operator=(const CommandListFinishedCallback&) = delete;

    virtual void OnCommandListFinished() = 0;
};

} // namespace ko::render
