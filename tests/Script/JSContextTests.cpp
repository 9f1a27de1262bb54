/*
 * Exercises JSContext's script bindings through ScriptFixture::Eval: vec2, vec3, vec4 and mat4x4
 * with float components and column-major matrices, and the value getter passed to a global
 * function and revoked after that call. It also covers how compile, runtime and fatal engine
 * errors reach C++. Results come back as JSON text and are compared as nlohmann::json, with
 * matrices checked against the same operations in glm.
 */
#include <PluginBase/Script/JSContext.h>
#include <PluginBase/Script/ScriptException.h>

#include "Script/ScriptTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>

#include <cmath>

namespace ko::test {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using nlohmann::json;

class JSContextTest : public ::testing::Test, public ScriptFixture {
protected:
    // Eval reports a script error as text starting with "throws", so that is checked first;
    // otherwise it would surface only as a parse failure.
    json EvalJSON(const std::string& code)
    {
        const std::string result = Eval(code);
        EXPECT_THAT(result, Not(StartsWith("throws")));
        return json::parse(result);
    }

    // The 16 values of a matrix column by column.
    static json Values(const glm::mat4& matrix)
    {
        // glm indexes [column][row], so flat indices 12, 13 and 14 hold the translation.
        json values = json::array();
        for (int column = 0; column < 4; ++column) {
            for (int row = 0; row < 4; ++row) {
                values.push_back(static_cast<double>(matrix[column][row]));
            }
        }
        return values;
    }

    static void ExpectNear(const json& actual, const json& expected)
    {
        ASSERT_EQ(actual.size(), expected.size()) << actual;
        for (std::size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i].get<double>(), expected[i].get<double>(), 1e-6) << "value " << i;
        }
    }
};

TEST_F(JSContextTest, ConstructorsNeedNew)
{
    for (const char* call : {"vec2(1, 2)", "vec3(1, 2, 3)", "vec4(1, 2, 3, 4)", "mat4x4()"}) {
        // The try expression's value is what Eval encodes, so 'returned' would show that the call
        // succeeded without new.
        EXPECT_EQ(Eval(fmt::format("try {{ {}; 'returned' }} catch (e) {{ e instanceof TypeError }}", call)), "true")
            << call;
    }
}

TEST_F(JSContextTest, VectorComponentsAreFloatsAndMissingOnesNaN)
{
    // Components not passed are NaN, and length() is a method giving the component count
    // regardless of the arguments.
    EXPECT_EQ(EvalJSON("var v = new vec3(1); [v.x, isNaN(v.y), isNaN(v.z), v.length(), typeof v.length]"),
              json::parse(R"([1, true, true, 3, "function"])"));
    // Components are stored as 32-bit floats, so 0.1 reads back as the float nearest 0.1, and an
    // argument beyond vec2's two components is dropped.
    const json narrowed = EvalJSON("var v = new vec2(0.1, 2, 99); [v.x, JSON.stringify(v)]");
    EXPECT_EQ(narrowed[0].get<double>(), static_cast<double>(0.1f));
    EXPECT_NE(narrowed[0].get<double>(), 0.1);
    EXPECT_EQ(json::parse(narrowed[1].get<std::string>()), json::array({static_cast<double>(0.1f), 2.0}));
    // EvalJSON receives the string JSON.stringify produced, so it is compared with text, not an
    // array.
    EXPECT_EQ(EvalJSON("JSON.stringify(new vec4(1, 2, 3, 4))"), "[1,2,3,4]");
}

TEST_F(JSContextTest, ComponentsAcceptOnlyNumbers)
{
    // Assigning a string throws instead of converting, and assigned numbers are narrowed to float.
    EXPECT_EQ(Eval("var v = new vec2(1, 2); try { v.x = '1'; 'stored' } catch (e) { e instanceof TypeError }"),
              "true");
    EXPECT_EQ(EvalJSON("var v = new vec4(0, 0, 0, 0); v.w = 0.1; v.w"), static_cast<double>(0.1f));
}

TEST_F(JSContextTest, ComponentsAreConfigurableAccessorsThatDoNotEnumerate)
{
    // Components are accessors on the prototype, so an instance has no own keys.
    EXPECT_EQ(EvalJSON("var d = Object.getOwnPropertyDescriptor(vec3.prototype, 'z');"
                       "[typeof d.get, typeof d.set, d.configurable, d.enumerable, Object.keys(new vec3(1, 2, 3))]"),
              json::parse(R"(["function", "function", true, false, []])"));
}

TEST_F(JSContextTest, MethodsOnOtherObjectsRaiseScriptErrors)
{
    // Each call passes the wrong kind of object as this or as an argument, or reads a component of
    // an object made from the prototype without the constructor.
    for (const char* call : {
             "vec2.prototype.toJSON.call({})",
             "Object.getOwnPropertyDescriptor(vec3.prototype, 'x').get.call(new vec2(1, 2))",
             "Object.getOwnPropertyDescriptor(vec4.prototype, 'w').set.call(new mat4x4(), 1)",
             "mat4x4.prototype.setIdentity.call(new vec4(1, 2, 3, 4))",
             "new mat4x4().setMul(new mat4x4(), 1)",
             "new mat4x4().mulBy(new vec4(1, 2, 3, 4))",
             "Object.create(vec2.prototype).x",
         }) {
        EXPECT_EQ(Eval(fmt::format("try {{ {}; 'returned' }} catch (e) {{ e instanceof TypeError }}", call)), "true")
            << call;
    }
}

TEST_F(JSContextTest, NewMatrixIsZeroAndMakeFunctionsBuildTheirMatrices)
{
    // A constructed matrix is all zeros, not the identity; makeIdentity puts ones at flat indices
    // 0, 5, 10 and 15.
    EXPECT_EQ(EvalJSON("new mat4x4().toJSON()"), Values(glm::mat4(0.0f)));
    EXPECT_EQ(EvalJSON("var m = mat4x4.makeIdentity().toJSON(); [m[0], m[5], m[10], m[15], m[1]]"),
              json::array({1, 1, 1, 1, 0}));
    EXPECT_EQ(EvalJSON("mat4x4.makeScale(2, 3, 4).toJSON()"),
              Values(glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 3.0f, 4.0f))));
    EXPECT_EQ(EvalJSON("mat4x4.makeTranslate(2, 3, 4).toJSON()"),
              Values(glm::translate(glm::mat4(1.0f), glm::vec3(2.0f, 3.0f, 4.0f))));
    ExpectNear(EvalJSON("mat4x4.makeRotateZ(0.5).toJSON()"),
               Values(glm::rotate(glm::mat4(1.0f), 0.5f, glm::vec3(0.0f, 0.0f, 1.0f))));
    EXPECT_EQ(EvalJSON("[new mat4x4().length(), JSON.stringify(mat4x4.makeIdentity()).split(',').length]"),
              json::array({16, 16}));
}

TEST_F(JSContextTest, RotationsKeepTheTranslationColumn)
{
    const glm::vec3 offset(2.0f, 3.0f, 4.0f);
    const struct {
        const char* method;
        glm::vec3 axis;
    } cases[] = {{"rotateX", {1, 0, 0}}, {"rotateY", {0, 1, 0}}, {"rotateZ", {0, 0, 1}}};
    for (const auto& rotation : cases) {
        // Rotations change the matrix in place and return undefined, which becomes null inside a
        // JSON array.
        const json actual = EvalJSON(
            fmt::format("var m = mat4x4.makeTranslate(2, 3, 4); var r = m.{}(0.7); [r, m.toJSON()]", rotation.method));
        EXPECT_TRUE(actual[0].is_null()) << rotation.method;
        // glm::rotate multiplies the rotation on the right, so the translation column stays
        // exactly (2, 3, 4).
        const glm::mat4 expected = glm::rotate(glm::translate(glm::mat4(1.0f), offset), 0.7f, rotation.axis);
        ExpectNear(actual[1], Values(expected));
        EXPECT_EQ(actual[1][12], 2.0);
        EXPECT_EQ(actual[1][13], 3.0);
        EXPECT_EQ(actual[1][14], 4.0);
    }
}

TEST_F(JSContextTest, ProductsPutTheCurrentMatrixOnTheLeft)
{
    const glm::mat4 scale = glm::scale(glm::mat4(1.0f), glm::vec3(2.0f, 3.0f, 4.0f));
    const glm::mat4 move = glm::translate(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, 1.0f));
    // mulBy turns a into a * b and returns its argument b, which it leaves unchanged.
    const json mulBy = EvalJSON("var a = mat4x4.makeScale(2, 3, 4); var b = mat4x4.makeTranslate(1, 1, 1);"
                                "var r = a.mulBy(b); [r === b, a.toJSON(), b.toJSON()]");
    EXPECT_EQ(mulBy[0], true);
    EXPECT_EQ(mulBy[1], Values(scale * move));
    EXPECT_EQ(mulBy[2], Values(move));
    // setMul stores its first argument times its second and returns undefined: translate * scale
    // here, the reverse of the mulBy case.
    const json setMul = EvalJSON("var m = new mat4x4(); var r = m.setMul(mat4x4.makeTranslate(1, 1, 1),"
                                 "mat4x4.makeScale(2, 3, 4)); [r, m.toJSON()]");
    EXPECT_TRUE(setMul[0].is_null());
    EXPECT_EQ(setMul[1], Values(move * scale));
    // scale and translate multiply onto the right in call order, giving scale * move. The copy is
    // unaffected by the later setIdentity.
    const json chained = EvalJSON("var m = mat4x4.makeIdentity(); m.scale(2, 3, 4); m.translate(1, 1, 1);"
                                  "var c = m.makeCopy(); m.setIdentity(); [c.toJSON(), m.toJSON()]");
    EXPECT_EQ(chained[0], Values(scale * move));
    EXPECT_EQ(chained[1], Values(glm::mat4(1.0f)));
}

class JSContextGetterTest : public ::testing::Test, public ScriptFixture {
protected:
    JSContextGetterTest()
        : ScriptFixture(Document({
              Param("SourceClip", 1),
              Param("Checkbox", 2),
              Param("Popup", 3, {{"enum", Value({"a", "b", "c"})}}),
              Param("Clip", 4),
              Param("Point2", 5),
              Param("Color", 6),
              Param("FloatSlider", 7, {{"displayMin", Value(0)}, {"displayMax", Value(10)}}),
              Param("IntSlider", 8, {{"displayMin", Value(0)}, {"displayMax", Value(10)}}),
              Param("Checkbox", 9, {{"skipAPI", {"AE"}}, {"default", Value(true)}}),
          }))
    {
        // The getter's values are keyed by parameter id, while the script's Get takes a position
        // from 0, so position 1 reads id 2.
        mGetter.mBools = {{2, true}};
        mGetter.mPopups = {{3, 2}};
        mGetter.mVec2s = {{5, {0.25f, 0.75f}}};
        mGetter.mVec3s = {{6, {0.5f, 0.25f, 1.0f}}};
        mGetter.mDoubles = {{7, 2.5}};
        mGetter.mInts = {{8, 7}};
    }
};

TEST_F(JSContextGetterTest, GetAnswersByValueType)
{
    // Answers follow each parameter's type. The clip answers null, the popup its stored index,
    // points and colours become vec2 and vec3, and the AE-skipped checkbox, which has no stored
    // bool, answers true. 2.9 reads as position 2.
    Eval("function probe(g) { answers = [g.Get(1), g.Get(2), g.Get(3), g.Get(4) instanceof vec2,"
         "g.Get(4), g.Get(5) instanceof vec3, g.Get(5), g.Get(6), g.Get(7), g.Get(8), g.Get(2.9)]; }");
    ASSERT_TRUE(mScript.CallGlobalWithValueGetter("probe", mGetter));
    EXPECT_EQ(json::parse(Eval("answers")),
              json::parse(R"([true, 2, null, true, [0.25, 0.75], true, [0.5, 0.25, 1], 2.5, 7, true, 2])"));
}

TEST_F(JSContextGetterTest, GetFailuresBecomeScriptErrors)
{
    mGetter.mBools.clear();
    // A non-number argument, or Get called on the constructor rather than an instance, gives a
    // TypeError. An out-of-range position or a missing stored value becomes a script error
    // carrying the C++ exception's message.
    Eval("function probe(g) { var failures = [];"
         "try { g.Get('1') } catch (e) { failures.push(e instanceof TypeError) }"
         "try { g.Get(99) } catch (e) { failures.push(e.message) }"
         "try { ParameterCurrentValueGetter.Get(1) } catch (e) { failures.push(e instanceof TypeError) }"
         "try { g.Get(1) } catch (e) { failures.push(e.message) }"
         "result = failures; }");
    ASSERT_TRUE(mScript.CallGlobalWithValueGetter("probe", mGetter));
    const json failures = json::parse(Eval("result"));
    EXPECT_EQ(failures[0], true);
    EXPECT_THAT(failures[1].get<std::string>(), HasSubstr("invalid vector subscript"));
    EXPECT_EQ(failures[2], true);
    EXPECT_THAT(failures[3].get<std::string>(), HasSubstr("map::at"));
}

TEST_F(JSContextGetterTest, AKeptGetterRefusesUseAfterItsCall)
{
    // The getter is revoked when the call returns, so a copy kept in a global throws when used.
    Eval("function keep(g) { kept = g; first = g.Get(1); }");
    ASSERT_TRUE(mScript.CallGlobalWithValueGetter("keep", mGetter));
    EXPECT_EQ(Eval("first"), "true");
    EXPECT_EQ(Eval("try { kept.Get(1); 'read' } catch (e) { e instanceof TypeError && e.message }"),
              "\"The value getter is used after the call that received it\"");
}

TEST_F(JSContextGetterTest, AFailingCallLeavesItsErrorAndStillRevokesTheGetter)
{
    Eval("function keepAndFail(g) { kept = g; throw new Error('from the script'); }");
    // A script throw makes the call return false and leaves the error's stack for PopErrorStack,
    // and the getter is revoked on this path too.
    ASSERT_FALSE(mScript.CallGlobalWithValueGetter("keepAndFail", mGetter));
    EXPECT_THAT(mScript.PopErrorStack(), StartsWith("Error: from the script"));
    EXPECT_EQ(Eval("try { kept.Get(1); 'read' } catch (e) { e instanceof TypeError }"), "true");
}

TEST_F(JSContextGetterTest, PushedGetterReadsValues)
{
    // PushValueGetter leaves the getter on the value stack, and storing it in a global lets Eval
    // reach it outside any call.
    mScript.PushValueGetter(mGetter);
    duk_put_global_string(mScript.GetContext(), "pushed");
    EXPECT_EQ(Eval("pushed.Get(2)"), "2");
}

TEST_F(JSContextTest, CompileErrorsCarryTheEnginesTrace)
{
    AddScript("Script/Broken.js", "var x = ;");
    try {
        // PCompile throws ScriptException with the engine's stack and code, and the value stack is
        // left empty.
        mScript.PCompile("Script/Broken.js", 0);
        FAIL() << "compiled";
    } catch (const ScriptException& e) {
        EXPECT_THAT(e.what(), HasSubstr("Failed to call duk_pcompile_lstring_filename(mContext, flags, code.data(), "
                                        "code.size()): SyntaxError"));
        EXPECT_THAT(e.mStack, StartsWith("SyntaxError"));
        EXPECT_THAT(e.mStack, HasSubstr("Script/Broken.js"));
        EXPECT_EQ(e.mCode, 512);
    }
    EXPECT_EQ(mScript.GetTop(), 0);
}

TEST_F(JSContextTest, CompilingAFileThatIsNotEmbeddedFails)
{
    EXPECT_THAT([&] { mScript.PCompile("Script/Missing.js", 0); },
                ThrowsMessage<Exception>(HasSubstr("Failed to open text file \"Script/Missing.js\"")));
}

TEST_F(JSContextTest, ErrorTextOfAThrownValueIsItsText)
{
    // A thrown non-Error value's text is the value itself, while an engine-raised error starts
    // with its type.
    EXPECT_EQ(Eval("throw 'plain text'"), "throws: plain text");
    EXPECT_THAT(Eval("null.x"), StartsWith("throws: TypeError"));
}

duk_ret_t FailFatally(duk_context* context)
{
    // duk_fatal does not return; the return only satisfies the native function's signature.
    duk_fatal(context, "deliberate");
    return 0;
}

TEST_F(JSContextTest, FatalEngineErrorFailsTheCallAndBreaksTheContext)
{
    mScript.RegisterGlobalFunction("failFatally", &FailFatally, 0);
    // A fatal error becomes a C++ Exception and leaves this context broken for every later call,
    // while a new context is unaffected.
    EXPECT_THAT([&] { Eval("failFatally()"); },
                ThrowsMessage<Exception>(HasSubstr("The script engine failed fatally: deliberate")));
    EXPECT_TRUE(mScript.IsBroken());
    EXPECT_THAT([&] { Eval("1"); }, ThrowsMessage<Exception>(HasSubstr("unusable after a fatal engine error")));
    JSContext fresh;
    EXPECT_FALSE(fresh.IsBroken());
}

} // namespace
} // namespace ko::test
