// Index filling: a run of consecutive indices, or indices that wrap around a period (a closed
// polyline, or instances repeating a shorter list). The wrapped kernel reads its counts from the
// constants, or with KO_INDIRECT from a buffer written by earlier GPU work.
// Registers 0 repeat across classes in the wrapped kernel, so its Vulkan bindings are spread apart
// by register class: b at 0, t at 8, u at 16.

struct WrappedIndexArguments
{
    uint indexCount;
    uint firstIndex;
    uint period;
    uint padding;
};

cbuffer Constants : register(b0)
{
    uint indexCount;
    uint firstIndex;
    uint period;
    uint padding;
};

RWStructuredBuffer<uint> indexes : register(u1);

[numthreads(256, 1, 1)]
void CSSetIndexes(uint3 id : SV_DispatchThreadID)
{
    if (id.x < indexCount)
    {
        indexes[id.x] = firstIndex + id.x;
    }
}

#ifdef KO_INDIRECT
[[vk::binding(8)]] StructuredBuffer<WrappedIndexArguments> indirectArguments : register(t0);
#endif
[[vk::binding(16)]] RWStructuredBuffer<uint> wrappedIndexes : register(u0);

WrappedIndexArguments GetWrappedArguments()
{
#ifdef KO_INDIRECT
    return indirectArguments[0];
#else
    WrappedIndexArguments arguments;
    arguments.indexCount = indexCount;
    arguments.firstIndex = firstIndex;
    arguments.period = period;
    arguments.padding = 0;
    return arguments;
#endif
}

// A period of 0 means no wrapping.
[numthreads(256, 1, 1)]
void CSSetIndexesWrapped(uint3 id : SV_DispatchThreadID)
{
    WrappedIndexArguments arguments = GetWrappedArguments();
    if (id.x < arguments.indexCount)
    {
        uint index = arguments.firstIndex + id.x;
        wrappedIndexes[id.x] = arguments.period != 0 ? index % arguments.period : index;
    }
}
