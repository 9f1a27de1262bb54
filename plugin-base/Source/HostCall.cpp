#include <PluginBase/HostCall.h>

#include <PluginBase/Exception.h>

#include <algorithm>
#include <array>
#include <utility>

namespace ko {
namespace {

thread_local HostCallFrame* tCurrentHostCall = nullptr;

constexpr std::array<std::pair<int, std::string_view>, 9> kErrorCodeNames{{
    {0, "PF_Err_NONE"},
    {4, "PF_Err_OUT_OF_MEMORY"},
    {512, "PF_Err_INTERNAL_STRUCT_DAMAGED"},
    {513, "PF_Err_INVALID_INDEX"},
    {514, "PF_Err_UNRECOGNIZED_PARAM_TYPE"},
    {515, "PF_Err_INVALID_CALLBACK"},
    {516, "PF_Err_BAD_CALLBACK_PARAM"},
    {517, "PF_Interrupt_CANCEL"},
    {518, "PF_Err_CANNOT_PARSE_KEYFRAME_TEXT"},
}};

// The host's messages are at most this many characters plus the terminating zero.
constexpr std::size_t kMaxReturnMessage = 255;

} // namespace

HostCallScope::HostCallScope(HostCallFrame& frame) noexcept
    : mPrevious(tCurrentHostCall)
{
    tCurrentHostCall = &frame;
}

HostCallScope::~HostCallScope()
{
    tCurrentHostCall = mPrevious;
}

HostCallFrame* GetCurrentHostCall() noexcept
{
    return tCurrentHostCall;
}

HostCallFrame& GetHostCallInData()
{
    if (!tCurrentHostCall) {
        KO_FAIL("Accessing 'in data' from non AE thread");
    }
    return *tCurrentHostCall;
}

HostCallFrame& GetHostCallOutData()
{
    if (!tCurrentHostCall) {
        KO_FAIL("Accessing 'out data' from non AE thread");
    }
    return *tCurrentHostCall;
}

std::string GetErrorCodeName(int code)
{
    const auto* entry = std::find_if(kErrorCodeNames.begin(), kErrorCodeNames.end(),
                                     [code](const auto& pair) { return pair.first == code; });
    return entry != kErrorCodeNames.end() ? std::string(entry->second) : std::to_string(code);
}

void ReportErrorToHost(std::string_view message) noexcept
{
    try {
        HostCallFrame& frame = GetHostCallOutData();
        const std::span<char> buffer = frame.GetReturnMessage();
        if (buffer.empty() || buffer[0] != '\0') {
            return;
        }
        const std::size_t length = std::min({message.size(), kMaxReturnMessage, buffer.size() - 1});
        std::copy_n(message.data(), length, buffer.data());
        buffer[length] = '\0';
        frame.AddOutFlags(kOutFlagDisplayErrorMessage);
    } catch (...) {
        // Outside a host call the failed access has logged itself; nothing else can be done here.
    }
}

Time GetCurrentTime()
{
    return GetHostCallInData().GetCurrentTime();
}

PluginBase& GetPluginBase()
{
    PluginBase* plugin = GetHostCallInData().GetPluginBase();
    if (!plugin) {
        KO_FAIL("The current host call carries no plug-in object");
    }
    return *plugin;
}

} // namespace ko
