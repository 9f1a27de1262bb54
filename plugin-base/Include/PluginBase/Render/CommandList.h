#pragma once

#include <PluginBase/OwningPtr.h>
#include <PluginBase/Render/CommandListFinishedCallback.h>
#include <PluginBase/Render/ObjectWithName.h>
#include <PluginBase/Render/RenderTypes.h>

#include <functional>
#include <string>
#include <vector>

namespace ko::render {

class ComputeCommandEncoder;
class CopyCommandEncoder;
class DescriptorHeap;
class GraphicsCommandEncoder;

// A list of GPU commands, open for recording from its creation until it is executed. It must not
// be destroyed while the GPU may still execute it. Its finished functions and callbacks run exactly
// once: when a back end learns that the GPU has finished the list, or at the latest when the list
// is destroyed.
class CommandList : public ObjectWithName {
public:
    using ObjectWithName::ObjectWithName;
    ~CommandList() override;

    // An encoder that begins the description's render pass on its attachments.
    virtual OwningPtr<GraphicsCommandEncoder>
    CreateGraphicsCommandEncoder(const GraphicsCommandEncoderDescription& description) = 0;
    virtual OwningPtr<ComputeCommandEncoder> CreateComputeCommandEncoder() = 0;
    virtual OwningPtr<CopyCommandEncoder> CreateCopyCommandEncoder() = 0;
    // Makes the two heaps the shader-visible heaps of the list; the sampler heap may be null.
    virtual void SetDescriptorHeaps(DescriptorHeap* resourceHeap, DescriptorHeap* samplerHeap) = 0;
    virtual bool SupportsBlockingSubmission() const;
    // Submits what has been recorded, waits for the GPU and reopens the list. Finished functions and
    // callbacks stay pending; bound heaps and open debug markers stay in effect. Without support for
    // blocking submission it throws std::runtime_error.
    virtual void ExecuteAndWaitAndContinue();
    virtual void PushDebugMarker(const std::string& name);
    virtual void PopDebugMarker();

    void AddFinishedFunction(std::function<void()> function);
    void AddFinishedCallback(OwningPtr<CommandListFinishedCallback> callback);
    // Runs every finished function, then every finished callback, each in the order added, and
    // destroys them. One that throws is logged and the others still run.
    void RunFinishedCallbacks() noexcept;

private:
    std::vector<std::function<void()>> mFinishedFunctions;
    std::vector<OwningPtr<CommandListFinishedCallback>> mFinishedCallbacks;
};

} // namespace ko::render
