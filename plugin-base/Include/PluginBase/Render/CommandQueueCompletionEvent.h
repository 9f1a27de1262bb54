#pragma once

namespace ko::render {

// Tells when the GPU has finished one submission. Destroying it without waiting leaves the
// submission running.
class CommandQueueCompletionEvent {
public:
    CommandQueueCompletionEvent() = default;
    virtual ~CommandQueueCompletionEvent() = default;
    CommandQueueCompletionEvent(const CommandQueueCompletionEvent&) = delete;
    CommandQueueCompletionEvent& operator=(const CommandQueueCompletionEvent&) = delete;

    // Never blocks.
    virtual bool IsCompleted() = 0;
    virtual void Wait() = 0;
};

} // namespace ko::render
