// Kernels of the radix sort; the host runs CalcConstants (key count on the GPU) or CopyConstants
// (key count from the CPU), CalcIndirectArgs, and per 4-bit digit Count, Reduce, Scan, ScanAdd
// and Scatter, swapping the key and payload buffers between passes.
#include "ParallelSort.hlsli"

cbuffer SortPass : register(b1)
{
    uint shiftBits;
    uint passPadding0;
    uint passPadding1;
    uint passPadding2;
};

cbuffer SortConstantsSource : register(b12)
{
    SortConstants sourceConstants;
};

StructuredBuffer<SortConstants> sortConstants : register(t0);
StructuredBuffer<uint> keyCountSource : register(t11);

RWStructuredBuffer<uint> sourceKeys : register(u2);
RWStructuredBuffer<uint> destinationKeys : register(u3);
RWStructuredBuffer<uint> sourcePayloads : register(u4);
RWStructuredBuffer<uint> destinationPayloads : register(u5);
RWStructuredBuffer<uint> sumTable : register(u6);
RWStructuredBuffer<uint> reduceTable : register(u7);
RWStructuredBuffer<uint> scanSource : register(u8);
RWStructuredBuffer<uint> scanDestination : register(u9);
RWStructuredBuffer<uint> scanScratch : register(u10);
RWStructuredBuffer<SortConstants> sortConstantsOut : register(u13);
RWStructuredBuffer<uint> indirectArguments : register(u14);

[numthreads(1, 1, 1)]
void FfxParallelSortCalcConstants()
{
    sortConstantsOut[0] = ComputeSortConstants(keyCountSource[0]);
}

[numthreads(1, 1, 1)]
void FfxParallelSortCopyConstants()
{
    sortConstantsOut[0] = sourceConstants;
}

// Arguments 0-2 dispatch Count and Scatter, 3-5 Reduce and ScanAdd; Scan runs as one group.
[numthreads(1, 1, 1)]
void FfxParallelSortCalcIndirectArgs()
{
    SortConstants constants = sortConstants[0];
    indirectArguments[0] = constants.groupCount;
    indirectArguments[1] = 1;
    indirectArguments[2] = 1;
    indirectArguments[3] = kBinCount * constants.reduceGroupsPerBin;
    indirectArguments[4] = 1;
    indirectArguments[5] = 1;
}

uint GetDigit(uint key)
{
    return (key >> shiftBits) & (kBinCount - 1);
}

groupshared uint gHistogram[kBinCount];

void AddToHistogram(uint digit, bool valid)
{
#ifdef SHADER_AVAILABLE_WAVEBASIC
    for (uint bin = 0; bin < kBinCount; ++bin)
    {
        uint count = WaveActiveCountBits(valid && digit == bin);
        if (WaveIsFirstLane() && count > 0)
        {
            InterlockedAdd(gHistogram[bin], count);
        }
    }
#else
    if (valid)
    {
        InterlockedAdd(gHistogram[digit], 1);
    }
#endif
}

// Histogram of the digits of one group's blocks, stored bin-major: sumTable[bin * groups + group].
[numthreads(128, 1, 1)]
void FfxParallelSortCount(uint threadIndex : SV_GroupIndex, uint3 groupId : SV_GroupID)
{
    SortConstants constants = sortConstants[0];
    if (threadIndex < kBinCount)
    {
        gHistogram[threadIndex] = 0;
    }
    GroupMemoryBarrierWithGroupSync();
    uint firstBlock = groupId.x * constants.blocksPerGroup;
    for (uint block = 0; block < constants.blocksPerGroup; ++block)
    {
        uint blockStart = (firstBlock + block) * kBlockSize;
        for (uint k = 0; k < kKeysPerThread; ++k)
        {
            uint keyIndex = blockStart + k * kSortGroupSize + threadIndex;
            bool valid = keyIndex < constants.keyCount;
            AddToHistogram(valid ? GetDigit(sourceKeys[keyIndex]) : 0, valid);
        }
    }
    GroupMemoryBarrierWithGroupSync();
    if (threadIndex < kBinCount)
    {
        sumTable[threadIndex * constants.groupCount + groupId.x] = gHistogram[threadIndex];
    }
}

// One group sums a chunk of up to 512 histogram entries of one bin.
[numthreads(128, 1, 1)]
void FfxParallelSortReduce(uint threadIndex : SV_GroupIndex, uint3 groupId : SV_GroupID)
{
    SortConstants constants = sortConstants[0];
    uint bin = groupId.x / constants.reduceGroupsPerBin;
    uint chunk = groupId.x % constants.reduceGroupsPerBin;
    uint sum = 0;
    for (uint k = 0; k < kKeysPerThread; ++k)
    {
        uint entry = chunk * kBlockSize + k * kSortGroupSize + threadIndex;
        sum += entry < constants.groupCount ? sumTable[bin * constants.groupCount + entry] : 0;
    }
    uint total = GroupSum(sum, threadIndex);
    if (threadIndex == 0)
    {
        reduceTable[groupId.x] = total;
    }
}

// Scans up to 512 values (4 consecutive ones per thread) into a buffer of offsets beginning
// with 0; the values added to offset start at the running total of the earlier values.
void ScanValues(uint firstEntry, uint entryCount, uint tableBase, uint offset, uint threadIndex)
{
    uint values[kKeysPerThread];
    uint threadSum = 0;
    for (uint k = 0; k < kKeysPerThread; ++k)
    {
        uint entry = firstEntry + threadIndex * kKeysPerThread + k;
        values[k] = entry < entryCount ? scanSource[tableBase + entry] : 0;
        threadSum += values[k];
    }
    uint total;
    uint running = offset + GroupExclusiveScan(threadSum, threadIndex, total);
    for (uint j = 0; j < kKeysPerThread; ++j)
    {
        uint entry = firstEntry + threadIndex * kKeysPerThread + j;
        if (entry < entryCount)
        {
            scanDestination[tableBase + entry] = running;
        }
        running += values[j];
    }
}

[numthreads(128, 1, 1)]
void FfxParallelSortScan(uint threadIndex : SV_GroupIndex)
{
    ScanValues(0, sortConstants[0].scanValueCount, 0, 0, threadIndex);
}

// Global offsets of every group's digits: the chunk's scanned sum plus the scan inside the chunk.
[numthreads(128, 1, 1)]
void FfxParallelSortScanAdd(uint threadIndex : SV_GroupIndex, uint3 groupId : SV_GroupID)
{
    SortConstants constants = sortConstants[0];
    uint bin = groupId.x / constants.reduceGroupsPerBin;
    uint chunk = groupId.x % constants.reduceGroupsPerBin;
    ScanValues(chunk * kBlockSize, constants.groupCount, bin * constants.groupCount, scanScratch[groupId.x], threadIndex);
}

groupshared uint gBinOffsets[kBinCount];

// Counts of the 16 digits packed as 16-bit fields into 8 words; a block holds at most 512 keys,
// so the packed fields never carry into each other, even when scanned over the whole group.
static const uint kPackedWords = kBinCount / 2;

uint GetPackedCount(uint packed[kPackedWords], uint digit)
{
    return (packed[digit / 2] >> ((digit & 1) * 16)) & 0xFFFFu;
}

// Moves one group's keys to their offsets. A thread takes 4 consecutive keys of a block, so that
// thread order and key order agree and equal digits keep their order.
[numthreads(128, 1, 1)]
void FfxParallelSortScatter(uint threadIndex : SV_GroupIndex, uint3 groupId : SV_GroupID)
{
    SortConstants constants = sortConstants[0];
    if (threadIndex < kBinCount)
    {
        gBinOffsets[threadIndex] = sumTable[threadIndex * constants.groupCount + groupId.x];
    }
    GroupMemoryBarrierWithGroupSync();

    uint firstBlock = groupId.x * constants.blocksPerGroup;
    for (uint block = 0; block < constants.blocksPerGroup; ++block)
    {
        uint firstKey = (firstBlock + block) * kBlockSize + threadIndex * kKeysPerThread;
        uint keys[kKeysPerThread];
        uint digits[kKeysPerThread];
        uint counts[kPackedWords];
        for (uint w = 0; w < kPackedWords; ++w)
        {
            counts[w] = 0;
        }
        for (uint k = 0; k < kKeysPerThread; ++k)
        {
            uint keyIndex = firstKey + k;
            keys[k] = keyIndex < constants.keyCount ? sourceKeys[keyIndex] : 0;
            digits[k] = keyIndex < constants.keyCount ? GetDigit(keys[k]) : kBinCount;
            if (digits[k] < kBinCount)
            {
                counts[digits[k] / 2] += 1u << ((digits[k] & 1) * 16);
            }
        }

        uint prefixes[kPackedWords];
        uint totals[kPackedWords];
        for (uint p = 0; p < kPackedWords; ++p)
        {
            prefixes[p] = GroupExclusiveScan(counts[p], threadIndex, totals[p]);
        }

        for (uint i = 0; i < kKeysPerThread; ++i)
        {
            uint digit = digits[i];
            if (digit < kBinCount)
            {
                uint rank = GetPackedCount(prefixes, digit);
                for (uint earlier = 0; earlier < i; ++earlier)
                {
                    rank += digits[earlier] == digit ? 1 : 0;
                }
                uint destination = gBinOffsets[digit] + rank;
                destinationKeys[destination] = keys[i];
                destinationPayloads[destination] = sourcePayloads[firstKey + i];
            }
        }
        GroupMemoryBarrierWithGroupSync();
        if (threadIndex < kBinCount)
        {
            gBinOffsets[threadIndex] += GetPackedCount(totals, threadIndex);
        }
        GroupMemoryBarrierWithGroupSync();
    }
}
