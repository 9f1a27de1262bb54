#ifndef KO_RADIX_TREE_HLSLI
#define KO_RADIX_TREE_HLSLI

// Binary radix tree over sorted keys, built one internal node per thread. With n leaves the
// internal nodes are 0 to n - 2 (0 is the root) and leaf k is node n - 1 + k. The includer defines
// uint LoadSortedCode(int index).

// Length of the common prefix of the keys at i and j; -1 outside the keys. Equal keys are told
// apart by their indices, so that every prefix length is unique.
int CommonPrefixLength(int i, int j, int leafCount)
{
    if (j < 0 || j >= leafCount)
    {
        return -1;
    }
    uint a = LoadSortedCode(i);
    uint b = LoadSortedCode(j);
    if (a != b)
    {
        return 31 - int(firstbithigh(a ^ b));
    }
    return 32 + 31 - int(firstbithigh(uint(i ^ j)));
}

// The node indices of the two children of internal node i.
int2 FindChildren(int i, int leafCount)
{
    int direction = CommonPrefixLength(i, i + 1, leafCount) - CommonPrefixLength(i, i - 1, leafCount) >= 0 ? 1 : -1;
    int minPrefix = CommonPrefixLength(i, i - direction, leafCount);

    int maxLength = 2;
    while (CommonPrefixLength(i, i + maxLength * direction, leafCount) > minPrefix)
    {
        maxLength *= 2;
    }
    int length = 0;
    for (int step = maxLength / 2; step >= 1; step /= 2)
    {
        if (CommonPrefixLength(i, i + (length + step) * direction, leafCount) > minPrefix)
        {
            length += step;
        }
    }
    int j = i + length * direction;

    int nodePrefix = CommonPrefixLength(i, j, leafCount);
    int split = 0;
    int splitStep = length;
    do
    {
        splitStep = (splitStep + 1) >> 1;
        if (CommonPrefixLength(i, i + (split + splitStep) * direction, leafCount) > nodePrefix)
        {
            split += splitStep;
        }
    } while (splitStep > 1);
    int gamma = i + split * direction + min(direction, 0);

    int leafBase = leafCount - 1;
    int left = min(i, j) == gamma ? leafBase + gamma : gamma;
    int right = max(i, j) == gamma + 1 ? leafBase + gamma + 1 : gamma + 1;
    return int2(left, right);
}

#endif
