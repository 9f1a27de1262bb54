#pragma once

#include <PluginBase/Exception.h>

#include <gtest/gtest.h>

#include <glm/gtc/epsilon.hpp>
#include <glm/vec3.hpp>
#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>
#include <typeinfo>

namespace ko::test {

// The kind of exception that body raises, named for tables of cases: "parse", "type", "range" (the
// JSON library's three errors), "ko" (ko::Exception), "bad_cast", "out_of_range", "runtime", or
// "none" when it returns.
template <typename Body> std::string ErrorKind(Body&& body)
{
    try {
        body();
    } catch (const nlohmann::json::parse_error&) {
        return "parse";
    } catch (const nlohmann::json::type_error&) {
        return "type";
    } catch (const nlohmann::json::out_of_range&) {
        return "range";
    } catch (const Exception&) {
        return "ko";
    } catch (const std::bad_cast&) {
        return "bad_cast";
    } catch (const std::out_of_range&) {
        return "out_of_range";
    } catch (const std::runtime_error&) {
        return "runtime";
    }
    return "none";
}

// A JSON text nested depth levels deep: [[[...]]].
inline std::string NestedArrays(int depth)
{
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

// Expects two colours equal within tolerance per channel, naming the case when they are not.
inline void ExpectColor(const glm::vec3& actual, const glm::vec3& expected, const std::string& what,
                        float tolerance = 1e-6f)
{
    EXPECT_TRUE(glm::all(glm::epsilonEqual(actual, expected, tolerance)))
        << what << ": (" << actual.r << ", " << actual.g << ", " << actual.b << ") instead of (" << expected.r << ", "
        << expected.g << ", " << expected.b << ")";
}

} // namespace ko::test
