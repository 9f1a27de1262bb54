/*
 * Parses JSON text into an nlohmann::json value through the library's SAX interface. Each event
 * goes to the library's own DOM builder, while a counter tracks how deeply arrays and objects are
 * open. Going past maxDepth throws a parse_error as soon as the offending bracket is read, so a
 * deeply nested input fails before it is built. The string entry point and the second stream entry
 * point parse strictly, so the input must end after one value. ReadJSONInput lets the stream go on
 * past that value.
 */
#include <PluginBase/Misc/JSONInput.h>

#include <istream>
#include <string>
#include <utility>

namespace ko {
namespace {

// Builds the value as the library's own parser does, counting the open arrays and objects.
class DepthLimitedBuilder {
public:
    using json = nlohmann::json;

    DepthLimitedBuilder(json& root, std::size_t maxDepth)
        : mBuilder(root)
        , mMaxDepth(maxDepth)
    {
    }

    bool null() { return mBuilder.null(); }
    bool boolean(bool value) { return mBuilder.boolean(value); }
    bool number_integer(json::number_integer_t value) { return mBuilder.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return mBuilder.number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t& text)
    {
        return mBuilder.number_float(value, text);
    }
    bool string(json::string_t& value) { return mBuilder.string(value); }
    bool binary(json::binary_t& value) { return mBuilder.binary(value); }
    bool key(json::string_t& value) { return mBuilder.key(value); }
    bool start_object(std::size_t size)
    {
        Enter();
        return mBuilder.start_object(size);
    }
    bool end_object()
    {
        --mDepth;
        return mBuilder.end_object();
    }
    bool start_array(std::size_t size)
    {
        Enter();
        return mBuilder.start_array(size);
    }
    bool end_array()
    {
        --mDepth;
        return mBuilder.end_array();
    }
    template <typename Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& error)
    {
        return mBuilder.parse_error(position, token, error);
    }

private:
    void Enter()
    {
        // The count rises before the check. With maxDepth 2, "[[1]]" reaches depth 2 and passes,
        // but a third "[" makes it 3 and throws. A maxDepth of 0 lets only scalar values through.
        if (++mDepth > mMaxDepth) {
            throw json::parse_error::create(
                101, 0, "nested deeper than " + std::to_string(mMaxDepth) + " levels", nullptr);
        }
    }

    nlohmann::detail::json_sax_dom_parser<json> mBuilder;
    std::size_t mMaxDepth;
    std::size_t mDepth = 0;
};

template <typename Input>
nlohmann::json Parse(Input&& input, bool strict, std::size_t maxDepth)
{
    nlohmann::json value;
    DepthLimitedBuilder builder(value, maxDepth);
    // strict refuses anything but whitespace after the value, and the last argument, false, leaves
    // comments in the input as errors.
    nlohmann::json::sax_parse(std::forward<Input>(input), &builder, nlohmann::json::input_format_t::json, strict,
                              false);
    return value;
}

} // namespace

nlohmann::json ParseJSONInput(std::string_view text, std::size_t maxDepth)
{
    return Parse(text, true, maxDepth);
}

nlohmann::json ReadJSONInput(std::istream& stream, std::size_t maxDepth)
{
    return Parse(stream, false, maxDepth);
}

nlohmann::json ParseJSONInput(std::istream& stream, std::size_t maxDepth)
{
    return Parse(stream, true, maxDepth);
}

} // namespace ko
