#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/CommandQueueCompletionEvent.h>
#include <PluginBase/Render/ObjectWithName.h>

#include <atomic>
#include <cstdint>
#include <string>

namespace ko::render {

class CommandList;
class SwapChain;
struct SwapChainDescription;

// Records and submits GPU work. A queue and its lists belong to the device thread context of one
// thread at a time and are not locked.
class CommandQueue : public ObjectWithName {
public:
    using ObjectWithName::ObjectWithName;

    // A new list, open for recording.
    virtual OwningPtr<CommandList> CreateCommandList(const std::string& name) = 0;
    virtual OwningPtr<SwapChain> CreateSwapChain(const SwapChainDescription& description) = 0;
    // Ends the list's recording and submits it; increments the execute count.
    virtual OwningPtr<CommandQueueCompletionEvent> Execute(CommandList* commandList) = 0;

    std::atomic<uint64_t> mExecuteCount{0};
};

} // namespace ko::render
