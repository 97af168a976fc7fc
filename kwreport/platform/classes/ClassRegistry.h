#pragma once

#include "Collection.h"
#include "Persistent.h"

#include <type_traits>

namespace kw {

// A class reference: the meta-object of a persistent class and how to create an instance.
// Owner is the owner of a new component, the collection of a new item, and ignored for
// other persistent objects.
struct TPersistentClass {
    const QMetaObject* metaObject = nullptr;
    TPersistent* (*create)(TPersistent* Owner) = nullptr;

    explicit operator bool() const { return metaObject != nullptr; }
    QString ClassName() const { return classNameOf(metaObject); }
    bool InheritsFrom(const QMetaObject& Base) const {
        return metaObject && metaObject->inherits(&Base);
    }
    // A new instance; EClassNotFound when the class cannot be created by reference.
    TPersistent* Create(TPersistent* Owner = nullptr) const;
};

// The class reference of T: components are created with their owner, collection items in
// their collection, other persistent classes with their default constructor.
template <class T>
TPersistentClass classOf() {
    static_assert(std::is_base_of_v<TPersistent, T>, "only persistent classes have references");
    TPersistentClass ref;
    ref.metaObject = &T::staticMetaObject;
    if constexpr (std::is_base_of_v<TComponent, T> && !std::is_abstract_v<T>)
        ref.create = [](TPersistent* owner) -> TPersistent* {
            return new T(qobject_cast<TComponent*>(owner));
        };
    else if constexpr (std::is_base_of_v<TCollectionItem, T> && !std::is_abstract_v<T>)
        ref.create = [](TPersistent* owner) -> TPersistent* {
            return new T(qobject_cast<TCollection*>(owner));
        };
    else if constexpr (std::is_default_constructible_v<T> && !std::is_abstract_v<T>)
        ref.create = [](TPersistent*) -> TPersistent* { return new T(); };
    return ref;
}

// The class registry the component stream creates objects from, by class name (compared
// without regard to case, as class names are identifiers).
void RegisterClass(const TPersistentClass& AClass);
template <class T>
void RegisterClass() {
    RegisterClass(classOf<T>());
}
void UnregisterClass(const TPersistentClass& AClass);
template <class T>
void UnregisterClass() {
    UnregisterClass(classOf<T>());
}
// The registered class of that name, or an empty reference.
TPersistentClass FindClass(const QString& ClassName);
// As FindClass, but raises EClassNotFound ("Class %s not found").
TPersistentClass GetClass(const QString& ClassName);
// The registered class of a meta-object (empty when it is not registered).
TPersistentClass FindClassOf(const QMetaObject* Meta);

} // namespace kw
