#ifndef KO_PARALLEL_SORT_HLSLI
#define KO_PARALLEL_SORT_HLSLI

// Stable least-significant-digit radix sort of 32-bit keys with 32-bit payloads, 4 bits per pass.
// Per pass: Count builds a digit histogram per group of blocks, Reduce sums the histograms in
// chunks, Scan scans the chunk sums, ScanAdd turns the histograms into global offsets and Scatter
// moves keys and payloads there in their original order within each digit.
// With SHADER_AVAILABLE_WAVEBASIC the group-wide sums and scans run on wave intrinsics.

static const uint kSortGroupSize = 128;
static const uint kKeysPerThread = 4;
static const uint kBlockSize = kSortGroupSize * kKeysPerThread;
static const uint kBinCount = 16;
static const uint kMaxCountGroups = 1024;

struct SortConstants
{
    uint keyCount;
    uint blocksPerGroup;
    uint groupCount;
    uint reduceGroupsPerBin;
    uint scanValueCount;
    uint padding0;
    uint padding1;
    uint padding2;
};

SortConstants ComputeSortConstants(uint keyCount)
{
    SortConstants constants;
    uint blockCount = (keyCount + kBlockSize - 1) / kBlockSize;
    constants.keyCount = keyCount;
    constants.blocksPerGroup = max(1u, (blockCount + kMaxCountGroups - 1) / kMaxCountGroups);
    constants.groupCount = (blockCount + constants.blocksPerGroup - 1) / constants.blocksPerGroup;
    constants.reduceGroupsPerBin = (constants.groupCount + kBlockSize - 1) / kBlockSize;
    constants.scanValueCount = kBinCount * constants.reduceGroupsPerBin;
    constants.padding0 = 0;
    constants.padding1 = 0;
    constants.padding2 = 0;
    return constants;
}

#ifdef SHADER_AVAILABLE_WAVEBASIC

// Waves of a one-dimensional group hold consecutive threads, so wave order is thread order.
groupshared uint gWaveSums[kSortGroupSize];

uint GroupExclusiveScan(uint value, uint threadIndex, out uint total)
{
    uint laneCount = WaveGetLaneCount();
    uint waveIndex = threadIndex / laneCount;
    uint waveCount = (kSortGroupSize + laneCount - 1) / laneCount;
    // HLSL's prefix sum leaves out the lane's own value, but some compilers emit an inclusive
    // scan; the scan of ones minus the lane index tells which one ran.
    uint ownValueIncluded = WavePrefixSum(1u) - WaveGetLaneIndex();
    uint prefix = WavePrefixSum(value) - ownValueIncluded * value;
    uint waveSum = WaveActiveSum(value);
    if (WaveIsFirstLane())
    {
        gWaveSums[waveIndex] = waveSum;
    }
    GroupMemoryBarrierWithGroupSync();
    uint before = 0;
    total = 0;
    for (uint wave = 0; wave < waveCount; ++wave)
    {
        uint sum = gWaveSums[wave];
        before += wave < waveIndex ? sum : 0;
        total += sum;
    }
    GroupMemoryBarrierWithGroupSync();
    return before + prefix;
}

#else

groupshared uint gScan[kSortGroupSize];

uint GroupExclusiveScan(uint value, uint threadIndex, out uint total)
{
    gScan[threadIndex] = value;
    GroupMemoryBarrierWithGroupSync();
    for (uint offset = 1; offset < kSortGroupSize; offset *= 2)
    {
        uint addend = threadIndex >= offset ? gScan[threadIndex - offset] : 0;
        GroupMemoryBarrierWithGroupSync();
        gScan[threadIndex] += addend;
        GroupMemoryBarrierWithGroupSync();
    }
    uint inclusive = gScan[threadIndex];
    total = gScan[kSortGroupSize - 1];
    GroupMemoryBarrierWithGroupSync();
    return inclusive - value;
}

#endif

uint GroupSum(uint value, uint threadIndex)
{
    uint total;
    GroupExclusiveScan(value, threadIndex, total);
    return total;
}

#endif
