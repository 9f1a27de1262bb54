#pragma once

#include <string>
#include <utility>

namespace ko::render {

// Base of almost every render object. The name never changes; it names the object in native
// debug names and in messages.
class ObjectWithName {
public:
    explicit ObjectWithName(std::string name)
        : mName(std::move(name))
    {
    }
    virtual ~ObjectWithName() = default;
    ObjectWithName(const ObjectWithName&) = delete;
    ObjectWithName& operator=(const ObjectWithName&) = delete;

    const std::string& GetName() const { return mName; }

private:
    const std::string mName;
};

} // namespace ko::render
