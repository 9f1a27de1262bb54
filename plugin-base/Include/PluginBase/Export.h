#pragma once

// Marks a function the plug-in module exports to its host; everything else stays hidden.
#ifdef _WIN32
#define KO_EXPORT extern "C" __declspec(dllexport)
#else
#define KO_EXPORT extern "C" __attribute__((visibility("default")))
#endif
