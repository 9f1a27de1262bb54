// Reports the device's wave (subgroup) size for compute work.

RWStructuredBuffer<uint> laneCount : register(u0);

[numthreads(1, 1, 1)]
void WaveGetLaneCountKernel()
{
    laneCount[0] = WaveGetLaneCount();
}
