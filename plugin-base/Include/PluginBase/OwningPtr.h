#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace ko {

// The framework's owning pointer: the object with a deleter supplied by whoever made it, so that
// objects are always freed by the module (and allocator) that created them.
template <typename T>
using OwningPtr = std::unique_ptr<T, std::function<void(void*)>>;

// Makes a T with new and an owning pointer whose deleter deletes it as a T. The deleter gets the
// stored pointer as void*, so hand such a pointer on only as the same T; use MakeOwningAs for a base.
template <typename T, typename... Args>
OwningPtr<T> MakeOwning(Args&&... args)
{
    return OwningPtr<T>(new T(std::forward<Args>(args)...), [](void* object) { delete static_cast<T*>(object); });
}

// Takes ownership of a derived object as one of its bases; the deleter deletes the derived type.
template <typename Base, typename Derived, typename... Args>
OwningPtr<Base> MakeOwningAs(Args&&... args)
{
    return OwningPtr<Base>(new Derived(std::forward<Args>(args)...),
                           [](void* object) { delete static_cast<Derived*>(static_cast<Base*>(object)); });
}

} // namespace ko
