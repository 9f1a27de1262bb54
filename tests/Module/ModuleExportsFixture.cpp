// A module whose dynamic symbol table holds an entry point and one vague-linkage name, a template
// variable's instance (symbol kind "u" or "V", not "T"), for the test of the export check.
namespace ko::test {

template <typename T>
inline T kFixtureCounter = T(1);

} // namespace ko::test

extern "C" int koFixtureEntryPoint()
{
    return ko::test::kFixtureCounter<int>++;
}
