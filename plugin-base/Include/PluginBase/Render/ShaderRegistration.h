#pragma once

namespace ko::render {

class Render;

// Registers the framework's built-in shader containers; called by the render's constructor after
// the effect's.
void RegisterBuiltInShaders(Render& render);

} // namespace ko::render

// Registers the effect's shader containers; defined by the effect, called by the render's
// constructor before the framework's.
void RegisterEffectShaders(ko::render::Render& render);
