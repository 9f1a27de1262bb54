/*
 * Gives command lists default behaviour of no blocking submission and no-op debug markers. It
 * keeps two queues of finish work, plain functions and owned callback objects, which
 * RunFinishedCallbacks runs together.
 */
#include <PluginBase/Render/CommandList.h>

#include <PluginBase/Exception.h>

#include <stdexcept>
#include <utility>

namespace ko::render {

CommandList::~CommandList()
{
    // Finish work still queued runs on destruction, so nothing registered is dropped unrun.
    RunFinishedCallbacks();
}

bool CommandList::SupportsBlockingSubmission() const
{
    return false;
}

void CommandList::ExecuteAndWaitAndContinue()
{
    // Matches SupportsBlockingSubmission returning false.
    throw std::runtime_error("Blocking GPU submission is unsupported by this backend");
}

void CommandList::PushDebugMarker(const std::string&)
{
}

void CommandList::PopDebugMarker()
{
}

void CommandList::AddFinishedFunction(std::function<void()> function)
{
    mFinishedFunctions.push_back(std::move(function));
}

void CommandList::AddFinishedCallback(OwningPtr<CommandListFinishedCallback> callback)
{
    mFinishedCallbacks.push_back(std::move(callback));
}

void CommandList::RunFinishedCallbacks() noexcept
{
    // Taken out first, so that each runs once even if one of them leads back here.
    auto functions = std::exchange(mFinishedFunctions, {});
    auto callbacks = std::exchange(mFinishedCallbacks, {});
    for (auto& function : functions) {
        // Functions run before callbacks; a throwing entry is logged and the rest still run, which
        // keeps the method noexcept.
        try {
            function();
        } catch (...) {
            LogCurrentException(true);
        }
    }
    for (auto& callback : callbacks) {
        try {
            callback->OnCommandListFinished();
        } catch (...) {
            LogCurrentException(true);
        }
    }
}

} // namespace ko::render
