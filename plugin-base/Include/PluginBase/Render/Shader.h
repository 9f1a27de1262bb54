#pragma once

namespace ko::render {

// One compiled shader stage.
class Shader {
public:
    Shader() = default;
    virtual ~Shader() = default;
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;
};

} // namespace ko::render
