#pragma once

// The effect's parameter description: the JSON document (Assets/ParametersDescription.json) from
// which the framework defines, reads and packs every parameter. Zero-terminated, constant for the
// life of the library.
const char* GetParametersDescription();
