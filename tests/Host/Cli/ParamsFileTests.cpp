/*
 * Checks ReadParamsFile against SampleTable. Each test writes JSON into one file in a fresh
 * temporary folder and reads it back. It then inspects the returned ValueChange list, the warnings
 * passed to a Warn callback, or the InputError thrown. The cases cover the saved array form, ids
 * no parameter has, ids of controls that hold no value, and ids given twice. They also cover
 * malformed or non-array JSON, out-of-range values, deep nesting, and paths that are folders or
 * missing.
 */
#include "Host/Cli/CliFixtures.h"
#include "Support/TempDir.h"

#include <GlimmerholdCli/CliError.h>
#include <GlimmerholdCli/ParamsFile.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <fstream>

namespace host::cli::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

class ParamsFileTest : public ::testing::Test {
protected:
    // Every call writes the same file name, so each call replaces the earlier content; the path is
    // returned so tests can name the file in expected messages.
    std::filesystem::path Write(const std::string& content)
    {
        const std::filesystem::path path = mFolder.Path() / "Parameters.kop";
        std::ofstream(path) << content;
        return path;
    }

    // Returns the InputError's message, or the text "no error" when reading succeeds, so a
    // HasSubstr expectation fails visibly; any other exception type propagates and fails the test.
    std::string Error(const std::string& content)
    {
        try {
            ReadParamsFile(SampleTable(), Write(content));
        } catch (const InputError& error) {
            return error.what();
        }
        return "no error";
    }

    ko::test::TempDir mFolder;
};

TEST_F(ParamsFileTest, ReadsAFileAsTheEffectSavesIt)
{
    // Of the six elements, 323 (a layer) and 4242 (no parameter) yield nothing, leaving four
    // changes in file order: 313, 329, 334 and 342.
    const std::vector<ValueChange> changes = ReadParamsFile(SampleTable(), Write(R"([
  {
    "id": 323,
    "value": ""
  },
  {
    "id": 313,
    "value": 2.5
  },
  {
    "id": 329,
    "value": 1
  },
  {
    "id": 334,
    "value": [1.0, 0.0, 0.5]
  },
  {
    "id": 4242,
    "value": "a parameter of another version"
  },
  {
    "id": 342,
    "value": 0.0
  }
])"));
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[0].mIndex, 2);
    // The file's 2.5 is expected as 250.0, a hundredfold; the ids test below checks 1.5 as 150.0
    // the same way.
    EXPECT_EQ(changes[0].mValue.fs_d.value, 250.0);
    EXPECT_EQ(changes[1].mValue.pd.value, 2);
    // The colour [1.0, 0.0, 0.5] is expected as red 255 and blue 127: 0.5 of 255 is 127.5, and 127
    // is what is expected.
    EXPECT_EQ(changes[2].mValue.cd.value.red, 255);
    EXPECT_EQ(changes[2].mValue.cd.value.blue, 127);
    EXPECT_EQ(changes[3].mIndex, 9);
    EXPECT_EQ(changes[3].mValue.ad.value, 0);
}

TEST_F(ParamsFileTest, NothingToApplyFromNullOrAnEmptyObjectOrArray)
{
    // The last case shows an unknown id is passed over before its missing "value" is looked at;
    // the same element with id 313 is refused in RefusesFilesThatAreNotParameterArrays.
    for (const char* content : {"null", "{}", "[]", "[{\"id\": 9999}]"}) {
        EXPECT_THAT(ReadParamsFile(SampleTable(), Write(content)), IsEmpty()) << content;
    }
}

// Ids beyond 32 bits are ids too, which no parameter has; 4294967609 is 313 narrowed to 32 bits. A
// whole number written with a fraction or an exponent is an id as the effect reads it.
TEST_F(ParamsFileTest, IdsNoParameterHasArePassedOverWithAWarning)
{
    std::vector<std::string> warnings;
    const Warn warn = [&](const std::string& text) { warnings.push_back(text); };
    const std::filesystem::path file = Write(R"([{"id": 4242, "value": 1}, {"id": 323, "value": ""},
                                                 {"id": 4294967609, "value": 30}, {"id": -2147483649},
                                                 {"id": 18446744073709551615, "value": 1},
                                                 {"id": 313.0, "value": 1.5}, {"id": -7}, {"id": 1e300}])");
    const std::vector<ValueChange> changes = ReadParamsFile(SampleTable(), file, warn);
    // Only element 5 survives: 313.0 counts as id 313, so its 1.5 gives 150.0 with no warning.
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].mValue.fs_d.value, 150.0);
    const auto passedOver = [&](int element, const char* id) {
        return fmt::format("Element {} of the parameters file {} has id {}, which no parameter of the effect has: "
                           "it is passed over",
                           element, file.string(), id);
    };
    // Warnings come in element order and quote each id as written, except 1e300, which comes back
    // as 1e+300; element 5 gets none.
    EXPECT_THAT(warnings, ElementsAre(passedOver(0, "4242"),
                                      fmt::format("Element 1 of the parameters file {} has id 323 of \"Occlusion\", a "
                                                  "layer, which holds no value: it is passed over",
                                                  file.string()),
                                      passedOver(2, "4294967609"),
                                      passedOver(3, "-2147483649"), passedOver(4, "18446744073709551615"),
                                      passedOver(6, "-7"), passedOver(7, "1e+300")));
}

TEST_F(ParamsFileTest, IdsOfControlsWithoutAValueAndIdsGivenTwiceAreWarnedAbout)
{
    std::vector<std::string> warnings;
    const Warn warn = [&](const std::string& text) { warnings.push_back(text); };
    const std::filesystem::path file = Write(R"([{"id": 332}, {"id": 328, "value": 1}, {"id": 71},
                                                 {"id": 313, "value": 1}, {"id": 313.0, "value": 2},
                                                 {"id": 315, "value": 0.5}, {"id": 313, "value": 3}])");
    const std::vector<ValueChange> changes = ReadParamsFile(SampleTable(), file, warn);
    // All three 313 elements become changes alongside 315, in file order, so the last one (value
    // 3, so 300.0) sits at index 3, matching the warning that the later value is used.
    ASSERT_EQ(changes.size(), 4u);
    EXPECT_EQ(changes[3].mValue.fs_d.value, 300.0);
    const auto element = [&](int index, const std::string& text) {
        return fmt::format("Element {} of the parameters file {} {}", index, file.string(), text);
    };
    // Both repeats of 313 name element 3, the first occurrence, not the nearest earlier one.
    EXPECT_THAT(warnings,
                ElementsAre(element(0, "has id 332 of the group \"Sky & Sun\", which holds no value: it is passed "
                                       "over"),
                            element(1, "has id 328 of \"Documentation\", a button, which holds no value: it is passed "
                                       "over"),
                            element(2, "has id 71 of the group \"Render Settings\", which holds no value: it is "
                                       "passed over"),
                            element(4, "gives id 313.0 again, after element 3: the later value is used"),
                            element(6, "gives id 313 again, after element 3: the later value is used")));
}

TEST_F(ParamsFileTest, RefusesFilesThatAreNotParameterArrays)
{
    struct Case {
        const char* content;
        const char* error;
    };
    // The cases run from broken JSON (comments and an empty file included), to JSON that is not an
    // array, to elements lacking a usable id or value, to a value outside its parameter's range.
    const Case cases[] = {
        {"[{\"id\": 313, \"value\": 1}", "is not valid JSON"},
        {"// comment\n[]", "is not valid JSON"},
        {"", "is not valid JSON"},
        {"{\"id\": 313}", "must contain an array of parameters."},
        {"42", "must contain an array of parameters."},
        {"[{\"id\": 313, \"value\": 1}, 5]", "Element 1 of the parameters file"},
        {"[{\"value\": 1}]", "Element 0 of the parameters file"},
        {"[{\"id\": \"313\", \"value\": 1}]", "has no whole-number \"id\""},
        {"[{\"id\": 313}]", "has no \"value\""},
        {"[{\"id\": 313.5, \"value\": 1}]", "has no whole-number \"id\""},
        {"[{\"id\": 313, \"value\": 30}]", "\"Intensity\" (id 313) takes a number from 0 to 20"},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(Error(c.content), HasSubstr(c.error)) << c.content;
    }
}

TEST_F(ParamsFileTest, TheLargest32BitIdsAreIds)
{
    std::vector<std::string> warnings;
    const Warn warn = [&](const std::string& text) { warnings.push_back(text); };
    // Both ends of the 32-bit range are read as ids, so these elements are passed over with a
    // warning rather than refused for lacking a value.
    EXPECT_THAT(ReadParamsFile(SampleTable(), Write(R"([{"id": 2147483647}, {"id": -2147483648}])"), warn), IsEmpty());
    EXPECT_EQ(warnings.size(), 2u);
}

TEST_F(ParamsFileTest, AFolderIsNamedAsOne)
{
    try {
        // The folder itself is passed as the file; ADD_FAILURE reports the case where nothing is
        // thrown.
        ReadParamsFile(SampleTable(), mFolder.Path());
        ADD_FAILURE() << "no error";
    } catch (const InputError& error) {
        EXPECT_EQ(error.what(), "The parameters file " + mFolder.Path().string() + " is a folder");
        EXPECT_EQ(error.Code(), ExitCode::Usage);
    }
}

TEST_F(ParamsFileTest, RefusesNestingBeyondTheLimitAsItReadsIt)
{
    // 50000 open brackets are far beyond the 128-level limit; the expected text shows the refusal
    // comes from that limit, not from some other failure.
    const std::string nested = std::string(50000, '[') + std::string(50000, ']');
    EXPECT_THAT(Error("[{\"id\": 313, \"value\": " + nested + "}]"), HasSubstr("nested deeper than 128 levels"));
}

TEST_F(ParamsFileTest, AMissingFileIsNamed)
{
    try {
        ReadParamsFile(SampleTable(), mFolder.Path() / "missing.kop");
        ADD_FAILURE() << "no error";
    } catch (const InputError& error) {
        EXPECT_THAT(error.what(), HasSubstr("Cannot read the parameters file"));
        // The message ends with the system's description of the error, after the path.
        EXPECT_THAT(error.what(), HasSubstr("missing.kop: No such file or directory"));
    }
}

} // namespace
} // namespace host::cli::test
