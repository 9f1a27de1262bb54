#include <PluginBase/PluginState.h>

#include <cstring>

namespace ko {

void PluginState::Append(const void* bytes, std::size_t count)
{
    const auto* first = static_cast<const unsigned char*>(bytes);
    mData.insert(mData.end(), first, first + count);
}

void* PluginState::Extend(std::size_t count)
{
    const std::size_t start = mData.size();
    mData.resize(start + count);
    return mData.data() + start;
}

} // namespace ko
