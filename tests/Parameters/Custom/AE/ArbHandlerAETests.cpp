/*
 * Exercises the After Effects arbitrary-parameter handler for the ramp, gradient, gradient colour
 * space, vector path and text value types, sending requests through a test host and checking the
 * results, the host's messages and its live handle count. Each type is addressed by a refcon built
 * from its handler singleton. The first fixture records every handle it makes so that TearDown can
 * dispose of it through the same handler. The second fixture declares one Text custom parameter
 * and works through the plug-in's getter and setter, keyframes, and project save and open, with
 * the host logging the requests it makes.
 */
#include "Parameters/Custom/AE/CustomDataHostFixture.h"

#include <PluginBase/AE/ParameterCurrentValueGetterAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Parameters/Custom/AE/ArbHandlerAE.h>
#include <PluginBase/Parameters/Custom/Gradient.h>
#include <PluginBase/Parameters/Custom/GradientColorSpace.h>
#include <PluginBase/Parameters/Custom/TextData.h>
#include <PluginBase/Parameters/Custom/VectorPath2DData.h>
#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>
#include <PluginBase/Parameters/ParameterValueSetter.h>
#include <PluginBase/Ramp.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace ko::test {
namespace {

using ::testing::HasSubstr;

template <typename T>
void* RefconOf()
{
    // The refcon is the address of the type's singleton handler, converted to its ArbHandlerBaseAE
    // base before it becomes void*, so a cast back to ArbHandlerBaseAE* gives a valid pointer even
    // if the base is not at offset zero; const is dropped only because the request structures hold
    // a non-const void*.
    return const_cast<ArbHandlerBaseAE*>(static_cast<const ArbHandlerBaseAE*>(&ArbHandlerAE<T>::Get()));
}

// The JSON text the value type T writes for text.
template <typename T>
std::string Canonical(T value, const std::string& text)
{
    // The copy is parsed from text and written back out, which gives the type's own serialisation
    // of that text; printing through the handler must reproduce it byte for byte.
    value.FromJSON(text);
    return value.ToJSON();
}

// One value type's case: refcon picks the handler, text is what Scan receives, and canonical is
// the Print output expected after every round trip.
struct ValueCase {
    const char* name;
    void* refcon;
    std::string text;
    std::string canonical;
};

std::vector<ValueCase> ValueCases()
{
    const glm::vec3 white{1.0f};
    const std::string ramp = R"({"interpolation":1,"keys":[[0.0,0.25],[0.3,0.125],[1.0,0.7]],"type":1})";
    const std::string gradient =
        R"({"interactInfo":{"selected":1},"keys":[[0.0,{"color":[1.0,0.5,0.1],"type":0}],)"
        R"([0.6,{"color":[0.2,0.3,0.4],"type":3}]],"useOklabInsteadOfLinear":true})";
    const std::string spaces = R"({"keys":[[0.1,{"color":[0.3,0.2,0.9],"type":1}],[0.9,{"color":[0,1,0],"type":2}]]})";
    const std::string path = R"({"paths":[{"open":false,"vertices":[{"pos":[1.5,-2.25],"tanIn":[0,0],)"
                             R"("tanOut":[3.1,4.7],"type":"bezier"},{"pos":[10,20],"type":"corner"}]}]})";
    // The text holds an escaped quote, an escaped backslash and an escaped newline, then bytes
    // above 0x7F, so printing must give exactly what TextData::ToJSON makes of them.
    const std::string text = "\"quote \\\" backslash \\\\ line\\nfeed \xC3\xA9 \xF0\x9F\x98\x80\"";
    // Each expected output comes from the value type itself, so the tests check that the handler
    // agrees with ToJSON rather than with a hand-written string.
    return {
        {"Ramp", RefconOf<Ramp>(), ramp, Canonical(Ramp(0, 1.0f, 1.0f), ramp)},
        {"Gradient", RefconOf<Gradient>(), gradient, Canonical(Gradient(3, white, white), gradient)},
        {"GradientColorSpace", RefconOf<GradientColorSpace>(), spaces,
         Canonical(GradientColorSpace(0, white, white), spaces)},
        {"VectorPath2D", RefconOf<VectorPath2DData>(), path, Canonical(VectorPath2DData(), path)},
        {"Text", RefconOf<TextData>(), text, Canonical(TextData(), text)},
    };
}

class ArbHandlerAETest : public CustomDataHostTest {
protected:
    void SetUp() override { SetUpPlugin(); }

    // The handle is recorded even when Scan fails, so TearDown passes it to Dispose, which accepts
    // a null handle as a later test shows.
    PF_Handle Scanned(void* refcon, const std::string& text)
    {
        PF_Handle handle = nullptr;
        EXPECT_EQ(mArbitrary.Scan(refcon, text, handle), PF_Err_NONE) << mHost.LastMessage();
        mMade.push_back({refcon, handle});
        return handle;
    }

    // Records a handle made by a direct call such as New, Unflatten, Copy, Interpolate or a raw
    // Scan, so TearDown disposes of it; the handle is returned for inline use.
    PF_Handle Keep(void* refcon, PF_Handle handle)
    {
        mMade.push_back({refcon, handle});
        return handle;
    }

    std::string Printed(void* refcon, PF_Handle handle)
    {
        std::string text;
        EXPECT_EQ(mArbitrary.Print(refcon, handle, text), PF_Err_NONE) << mHost.LastMessage();
        return text;
    }

    A_long Compared(void* refcon, PF_Handle a, PF_Handle b)
    {
        // Starts at -1, which is none of the PF_ArbCompare outcomes, so a Compare that never
        // writes the result cannot pass for EQUAL or NOT_EQUAL.
        A_long result = -1;
        EXPECT_EQ(mArbitrary.Compare(refcon, a, b, result), PF_Err_NONE) << mHost.LastMessage();
        return result;
    }

    void TearDown() override
    {
        // Every recorded handle goes back through Dispose with the refcon it was made with, before
        // the base fixture's TearDown runs, and each Dispose must succeed.
        for (const auto& [refcon, handle] : mMade) {
            EXPECT_EQ(mArbitrary.Dispose(refcon, handle), PF_Err_NONE) << mHost.LastMessage();
        }
        CustomDataHostTest::TearDown();
    }

    std::vector<std::pair<void*, PF_Handle>> mMade;
};

TEST_F(ArbHandlerAETest, EveryTypeSurvivesSaveLoadPrintAndScanWhileTheHostMovesHandles)
{
    // Each case goes through Scan, Flatten, Unflatten, Compare, Print, a second Scan and Copy.
    // Comparing against the original after both the binary and the printed round trip shows that
    // neither form loses anything Compare looks at.
    for (const ValueCase& value : ValueCases()) {
        SCOPED_TRACE(value.name);
        const PF_Handle original = Scanned(value.refcon, value.text);
        std::string flat;
        ASSERT_EQ(mArbitrary.Flatten(value.refcon, original, flat), PF_Err_NONE) << mHost.LastMessage();
        PF_Handle loaded = nullptr;
        ASSERT_EQ(mArbitrary.Unflatten(value.refcon, flat, loaded), PF_Err_NONE) << mHost.LastMessage();
        Keep(value.refcon, loaded);
        EXPECT_EQ(Compared(value.refcon, original, loaded), PF_ArbCompare_EQUAL);

        const std::string printed = Printed(value.refcon, loaded);
        EXPECT_EQ(printed, value.canonical);
        const PF_Handle rescanned = Scanned(value.refcon, printed);
        EXPECT_EQ(Compared(value.refcon, original, rescanned), PF_ArbCompare_EQUAL);

        PF_Handle copy = nullptr;
        ASSERT_EQ(mArbitrary.Copy(value.refcon, rescanned, copy), PF_Err_NONE) << mHost.LastMessage();
        Keep(value.refcon, copy);
        EXPECT_EQ(Printed(value.refcon, copy), value.canonical);
    }
}

TEST_F(ArbHandlerAETest, OnlyTheElevenRequestsAreAnswered)
{
    // 11 and -1 lie outside the eleven requests the test name counts; each is answered with no
    // error, no write to the output handle and no new host handle.
    for (const A_long which : {11, -1}) {
        // A sentinel that a handler treating the code as a New request would overwrite.
        PF_Handle untouched = reinterpret_cast<PF_Handle>(0x1234);
        PF_ArbParamsExtra extra{};
        extra.which_function = which;
        extra.u.new_func_params = {RefconOf<Ramp>(), &untouched};
        const std::size_t handles = mHost.Handles().LiveCount();
        EXPECT_EQ(mHost.Send(PF_Cmd_ARBITRARY_CALLBACK, &extra), PF_Err_NONE);
        EXPECT_EQ(untouched, reinterpret_cast<PF_Handle>(0x1234));
        EXPECT_EQ(mHost.Handles().LiveCount(), handles);
    }
}

TEST_F(ArbHandlerAETest, TheDefaultRampFlattensToItsBinaryRecordAndPrintsAsJSON)
{
    PF_Handle ramp = nullptr;
    ASSERT_EQ(mArbitrary.New(RefconOf<Ramp>(), ramp), PF_Err_NONE);
    Keep(RefconOf<Ramp>(), ramp);
    std::string flat;
    ASSERT_EQ(mArbitrary.Flatten(RefconOf<Ramp>(), ramp, flat), PF_Err_NONE);
    // A default ramp flattens to three 32-bit ints and then four floats, in host byte order: 3 × 4
    // + 4 × 4 = 28 bytes. The last int matches the two keys printed below, and the floats are
    // their pairs [0,1] and [1,1] in order.
    const int32_t ints[] = {0, 0, 2};
    const float keys[] = {0.0f, 1.0f, 1.0f, 1.0f};
    std::string expected(reinterpret_cast<const char*>(ints), sizeof(ints));
    expected.append(reinterpret_cast<const char*>(keys), sizeof(keys));
    EXPECT_EQ(flat.size(), 28u);
    EXPECT_EQ(flat, expected);
    EXPECT_EQ(Printed(RefconOf<Ramp>(), ramp), R"({"interpolation":0,"keys":[[0.0,1.0],[1.0,1.0]],"type":0})");
    // Scanning empty text gives the same value New made.
    EXPECT_EQ(Printed(RefconOf<Ramp>(), Scanned(RefconOf<Ramp>(), "")), Printed(RefconOf<Ramp>(), ramp));
}

TEST_F(ArbHandlerAETest, TheLongestFlatTextIsReadAndOneByteMoreIsRefused)
{
    std::string longest = "\"";
    for (std::size_t i = 0; i < TextData::kMaxBytes; ++i) {
        longest += "\\u0041";
    }
    longest += '"';
    ASSERT_EQ(longest.size(), 25165826u);
    PF_Handle read = nullptr;
    ASSERT_EQ(mArbitrary.Unflatten(RefconOf<TextData>(), longest, read), PF_Err_NONE) << mHost.LastMessage();
    Keep(RefconOf<TextData>(), read);

    PF_Handle untouched = nullptr;
    // The appended space is JSON whitespace and leaves the decoded text unchanged, so the refusal
    // comes from the flat length of 25165827 alone; the output handle stays null.
    EXPECT_EQ(mArbitrary.Unflatten(RefconOf<TextData>(), longest + " ", untouched), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("Invalid flattened text parameter"));
    EXPECT_EQ(untouched, nullptr);
}

TEST_F(ArbHandlerAETest, AnEmptyFlatVectorPathHasNoPaths)
{
    PF_Handle path = nullptr;
    // Zero flat bytes give a default VectorPath2DData, unlike a non-zero size with no data, which
    // is refused further down.
    ASSERT_EQ(mArbitrary.Unflatten(RefconOf<VectorPath2DData>(), "", path), PF_Err_NONE) << mHost.LastMessage();
    Keep(RefconOf<VectorPath2DData>(), path);
    EXPECT_EQ(Printed(RefconOf<VectorPath2DData>(), path), VectorPath2DData().ToJSON());
}

TEST_F(ArbHandlerAETest, ComparisonIgnoresInteractionInfoButNotOneByteOfText)
{
    void* gradient = RefconOf<Gradient>();
    const std::string keys = R"("keys":[[0.0,{"color":[1,0,0],"type":0}],[1.0,{"color":[0,0,1],"type":0}]])";
    // The two gradients differ only in interactInfo, which Compare ignores; the two texts differ
    // only in their last letter and must compare unequal.
    EXPECT_EQ(Compared(gradient, Scanned(gradient, R"({"interactInfo":{"a":1},)" + keys + "}"),
                       Scanned(gradient, R"({"interactInfo":{"a":2},)" + keys + "}")),
              PF_ArbCompare_EQUAL);
    void* text = RefconOf<TextData>();
    EXPECT_EQ(Compared(text, Scanned(text, R"("abc")"), Scanned(text, R"("abd")")), PF_ArbCompare_NOT_EQUAL);
}

TEST_F(ArbHandlerAETest, TextKeyframesHold)
{
    void* text = RefconOf<TextData>();
    const PF_Handle left = Scanned(text, R"("left")");
    const PF_Handle right = Scanned(text, R"("right")");
    // Text does not blend: at t = 0.75 the result is still the left key, and only at t = 1 does it
    // become the right one.
    for (const auto& [t, expected] : std::vector<std::pair<double, std::string>>{{0.75, R"("left")"},
                                                                                 {1.0, R"("right")"}}) {
        PF_Handle mixed = nullptr;
        ASSERT_EQ(mArbitrary.Interpolate(text, t, left, right, mixed), PF_Err_NONE) << mHost.LastMessage();
        Keep(text, mixed);
        EXPECT_EQ(Printed(text, mixed), expected) << t;
    }
}

TEST_F(ArbHandlerAETest, DisposingOfNoHandleDoesNothing)
{
    // TearDown depends on this, since Scanned records a null handle when a Scan fails.
    EXPECT_EQ(mArbitrary.Dispose(RefconOf<Gradient>(), nullptr), PF_Err_NONE);
}

// A malformed request: how it is made, and what the host must be told.
struct MalformedCase {
    const char* name;
    // Writes the request into a zeroed PF_ArbParamsExtra; out is where the handler would put a new
    // handle, and the third argument is a valid ramp handle for cases that need an existing value.
    std::function<void(PF_ArbParamsExtra&, PF_Handle* out, PF_Handle ramp)> fill;
    const char* message;
};

TEST_F(ArbHandlerAETest, MalformedInputIsRefusedWithItsErrorAndLeavesNothing)
{
    PF_Handle ramp = nullptr;
    ASSERT_EQ(mArbitrary.New(RefconOf<Ramp>(), ramp), PF_Err_NONE);
    Keep(RefconOf<Ramp>(), ramp);
    // Five zero bytes, well short of the 28 a ramp record needs; in the size-beyond-int case the
    // handler is pointed at this buffer too, so that size must be refused before any byte is read.
    static const char shortRamp[5] = {};
    static const char nulText[] = R"("a\u0000b")";
    // Each builder returns a closure that holds copies of refcon, size and data, so the cases can
    // be stored and run later; these closures ignore the ramp argument.
    const auto unflatten = [](void* refcon, A_u_long size, const void* data) {
        return [=](PF_ArbParamsExtra& extra, PF_Handle* out, PF_Handle) {
            extra.which_function = PF_Arbitrary_UNFLATTEN_FUNC;
            extra.u.unflatten_func_params = {refcon, size, data, out};
        };
    };
    const auto scan = [](void* refcon, const char* text) {
        return [=](PF_ArbParamsExtra& extra, PF_Handle* out, PF_Handle) {
            extra.which_function = PF_Arbitrary_SCAN_FUNC;
            extra.u.scan_func_params = {refcon, text, static_cast<A_u_long>(std::strlen(text)), out};
        };
    };
    // A non-zero size with a null pointer is refused with "has no data", while a zero size for
    // text gets the text check's own message; 0x80000000 is 2^31, one past the largest 32-bit int.
    const std::vector<MalformedCase> cases = {
        {"short ramp record", unflatten(RefconOf<Ramp>(), sizeof(shortRamp), shortRamp),
         "Failed to deserialize a ramp"},
        {"gradient JSON", unflatten(RefconOf<Gradient>(), 1, "{"), "parse error"},
        {"no flat data", unflatten(RefconOf<GradientColorSpace>(), 4, nullptr), "has no data"},
        {"no flat path data", unflatten(RefconOf<VectorPath2DData>(), 4, nullptr), "has no data"},
        {"no flat text", unflatten(RefconOf<TextData>(), 0, nullptr), "Invalid flattened text parameter"},
        {"size beyond int", unflatten(RefconOf<Gradient>(), 0x80000000u, shortRamp), "is too large"},
        {"text that is a number", scan(RefconOf<TextData>(), "42"), "type must be string"},
        {"text with NUL", scan(RefconOf<TextData>(), nulText), "Text must be UTF-8 without NUL, at most 4 MiB"},
        {"empty text", scan(RefconOf<TextData>(), ""), "parse error"},
        {"another type's value",
         [](PF_ArbParamsExtra& extra, PF_Handle* out, PF_Handle source) {
             // The source is the ramp handle but the refcon names the text handler, so the handler
             // must tell from the handle itself that it holds another type.
             extra.which_function = PF_Arbitrary_COPY_FUNC;
             extra.u.copy_func_params = {RefconOf<TextData>(), source, out};
         },
         R"(The custom value is a "Ramp" where a "Text" is expected)"},
        {"no handler",
         [](PF_ArbParamsExtra& extra, PF_Handle* out, PF_Handle) {
             extra.which_function = PF_Arbitrary_NEW_FUNC;
             // A null refcon leaves no handler to send the request to.
             extra.u.new_func_params = {nullptr, out};
         },
         "carries no handler"},
    };
    for (const MalformedCase& entry : cases) {
        SCOPED_TRACE(entry.name);
        // The sentinel and the live handle count show that a refused request neither writes the
        // output nor leaves a host handle allocated.
        PF_Handle untouched = reinterpret_cast<PF_Handle>(0x5678);
        PF_ArbParamsExtra extra{};
        entry.fill(extra, &untouched, ramp);
        const std::size_t handles = mHost.Handles().LiveCount();
        // Every malformed request is answered with PF_Err_INTERNAL_STRUCT_DAMAGED and a host
        // message containing the case's text.
        EXPECT_EQ(mHost.Send(PF_Cmd_ARBITRARY_CALLBACK, &extra), PF_Err_INTERNAL_STRUCT_DAMAGED);
        EXPECT_THAT(mHost.LastMessage(), HasSubstr(entry.message));
        EXPECT_EQ(untouched, reinterpret_cast<PF_Handle>(0x5678));
        EXPECT_EQ(mHost.Handles().LiveCount(), handles);
    }
}

TEST_F(ArbHandlerAETest, BuffersSmallerThanTheValueAreRefusedUntouched)
{
    void* text = RefconOf<TextData>();
    // Printed with its quotes, the value is 14 characters; flatten is given 13 bytes and print
    // exactly 14, and both requests are refused.
    const PF_Handle value = Scanned(text, R"("twelve bytes")");
    std::string buffer(13, '#');
    PF_ArbParamsExtra flatten{};
    flatten.which_function = PF_Arbitrary_FLATTEN_FUNC;
    flatten.u.flatten_func_params = {text, value, 13, buffer.data()};
    EXPECT_EQ(mHost.Send(PF_Cmd_ARBITRARY_CALLBACK, &flatten), PF_Err_INTERNAL_STRUCT_DAMAGED);
    EXPECT_THAT(mHost.LastMessage(), HasSubstr("too small"));
    PF_ArbParamsExtra print{};
    print.which_function = PF_Arbitrary_PRINT_FUNC;
    print.u.print_func_params = {text, 0, value, 14, buffer.data()};
    EXPECT_EQ(mHost.Send(PF_Cmd_ARBITRARY_CALLBACK, &print), PF_Err_INTERNAL_STRUCT_DAMAGED);
    // The # fill shows that neither refused request wrote anything, not even a partial prefix.
    EXPECT_EQ(buffer, std::string(13, '#'));
}

TEST_F(ArbHandlerAETest, ScanStopsAtTheHostsByteCountOrTheFirstNul)
{
    void* text = RefconOf<TextData>();
    // sizeof gives 13: the quoted text, an embedded NUL, the seven garbage bytes and the final
    // NUL. Scanning must stop at the first NUL and parse only the quoted "ab".
    const char bytes[] = "\"ab\"\0garbage";
    const auto scanned = [&](A_u_long count) {
        PF_Handle handle = nullptr;
        PF_ArbParamsExtra extra{};
        extra.which_function = PF_Arbitrary_SCAN_FUNC;
        extra.u.scan_func_params = {text, bytes, count, &handle};
        EXPECT_EQ(mHost.Send(PF_Cmd_ARBITRARY_CALLBACK, &extra), PF_Err_NONE) << mHost.LastMessage();
        return Printed(text, Keep(text, handle));
    };
    EXPECT_EQ(scanned(sizeof(bytes)), R"("ab")");
    // No NUL here: a count of 3 covers "x" with its quotes, and reading the fourth byte, another
    // quote, would make the JSON invalid, so the scan must stop at the count.
    const char unterminated[] = {'"', 'x', '"', '"'};
    PF_Handle handle = nullptr;
    PF_ArbParamsExtra extra{};
    extra.which_function = PF_Arbitrary_SCAN_FUNC;
    extra.u.scan_func_params = {text, unterminated, 3, &handle};
    EXPECT_EQ(mHost.Send(PF_Cmd_ARBITRARY_CALLBACK, &extra), PF_Err_NONE) << mHost.LastMessage();
    EXPECT_EQ(Printed(text, Keep(text, handle)), R"("x")");
}

// A text parameter, kept by the host through the plug-in.
class CustomValueThroughHostTest : public CustomDataHostTest {
protected:
    // The host's index for the text parameter, one more than the 0 that the plug-in's getter and
    // setter use for the same parameter.
    static constexpr PF_ParamIndex kText = 1;

    void SetUp() override { SetUpPlugin({Param("Custom", 5, {{"valueType", "Text"}, {"default", "start"}})}); }
};

TEST_F(CustomValueThroughHostTest, TheReadAfterAWriteIsTheWrittenTextAndAFailedWriteKeepsTheOld)
{
    EXPECT_EQ(mArbitrary.PrintValue(kText), R"("start")");
    const std::string written = "\"line\\nnext \xC3\xA9\"";
    // Within one WithParams call, the setter's write shows at once through a getter over the same
    // params array. The NUL check and the JSON parser each throw on a bad write, and the earlier
    // text stays, which the host still prints after the call.
    ASSERT_EQ(WithParams([&](ParamsPlugin& plugin) {
                  const ParameterCurrentValueGetterAE getter(*plugin.GetParametersManager(),
                                                             plugin.GetSpatialValues(), GetParamsArray());
                  const OwningPtr<ParameterValueSetter> setter = plugin.MakeValueSetter();
                  setter->SetCustom(0, "Text", written);
                  EXPECT_EQ(getter.GetCustom(0), written);
                  EXPECT_THROW(setter->SetCustom(0, "Text", R"("a\u0000")"), std::runtime_error);
                  EXPECT_THROW(setter->SetCustom(0, "Text", "{"), nlohmann::json::parse_error);
                  EXPECT_EQ(getter.GetCustom(0), written);
              }),
              PF_Err_NONE)
        << mHost.LastMessage();
    EXPECT_EQ(mArbitrary.PrintValue(kText), written);
}

TEST_F(CustomValueThroughHostTest, KeyframesInterpolateAndProjectsSaveAndOpen)
{
    // Keyframes at times 0 and 24 are saved, replaced by a plain value, then restored by Open. At
    // time 18, three quarters of the way, the value still holds "first", just as at t = 0.75 in
    // TextKeyframesHold.
    ASSERT_EQ(mArbitrary.ScanKeyframe(kText, 0, 24, R"("first")"), PF_Err_NONE);
    ASSERT_EQ(mArbitrary.ScanKeyframe(kText, 24, 24, R"("second")"), PF_Err_NONE);
    host::ArbitraryParams::SavedProject saved;
    ASSERT_EQ(mArbitrary.Save(saved), PF_Err_NONE) << mHost.LastMessage();
    ASSERT_EQ(mArbitrary.ScanValue(kText, R"("replaced")"), PF_Err_NONE);
    ASSERT_EQ(mArbitrary.Open(saved), PF_Err_NONE) << mHost.LastMessage();
    for (const auto& [time, expected] : std::vector<std::pair<A_long, std::string>>{
             {0, R"("first")"}, {18, R"("first")"}, {24, R"("second")"}, {30, R"("second")"}}) {
        // Only current_time changes between reads, and each read goes through a new getter.
        mHost.InData().current_time = time;
        ASSERT_EQ(WithParams([&](ParamsPlugin& plugin) {
                      EXPECT_EQ(plugin.MakeCurrentValueGetter()->GetCustom(0), expected) << time;
                  }),
                  PF_Err_NONE)
            << mHost.LastMessage();
    }
}

TEST_F(CustomValueThroughHostTest, AnUnchangedWriteIsComparedEqualAndKeepsTheValue)
{
    // Writing the value the parameter already holds makes the host ask for exactly one comparison,
    // and the value stays "start".
    ASSERT_EQ(WithParams([](ParamsPlugin& plugin) { plugin.MakeValueSetter()->SetCustom(0, "Text", R"("start")"); }),
              PF_Err_NONE);
    const std::vector<std::string>& requests = mArbitrary.Requests();
    EXPECT_EQ(std::count(requests.begin(), requests.end(), "COMPARE"), 1);
    EXPECT_EQ(mArbitrary.PrintValue(kText), R"("start")");
}

} // namespace
} // namespace ko::test
