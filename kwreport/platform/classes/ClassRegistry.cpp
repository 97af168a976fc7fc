#include "ClassRegistry.h"

#include "ClassErrors.h"

#include <QHash>

namespace kw {

namespace {

QHash<QString, TPersistentClass>& registry() {
    static QHash<QString, TPersistentClass> classes;
    return classes;
}

QString registryKey(const QString& name) {
    return name.toUpper();
}

} // namespace

TPersistent* TPersistentClass::Create(TPersistent* Owner) const {
    if (!create)
        throw EClassNotFound(QStringLiteral("Class %1 not found").arg(ClassName()));
    return create(Owner);
}

void RegisterClass(const TPersistentClass& AClass) {
    if (!AClass)
        return;
    registry().insert(registryKey(AClass.ClassName()), AClass);
}

void UnregisterClass(const TPersistentClass& AClass) {
    if (!AClass)
        return;
    auto& classes = registry();
    const QString key = registryKey(AClass.ClassName());
    const auto it = classes.find(key);
    if (it != classes.end() && it->metaObject == AClass.metaObject)
        classes.erase(it);
}

TPersistentClass FindClass(const QString& ClassName) {
    return registry().value(registryKey(ClassName));
}

TPersistentClass GetClass(const QString& ClassName) {
    TPersistentClass found = FindClass(ClassName);
    if (!found)
        throw EClassNotFound(QStringLiteral("Class %1 not found").arg(ClassName));
    return found;
}

TPersistentClass FindClassOf(const QMetaObject* Meta) {
    if (!Meta)
        return {};
    TPersistentClass found = FindClass(classNameOf(Meta));
    return found.metaObject == Meta ? found : TPersistentClass{};
}

} // namespace kw
