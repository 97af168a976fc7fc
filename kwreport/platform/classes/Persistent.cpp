/*
 * Gives TPersistent its copy fallback and naming, and TComponent its ownership tree, unique names
 * and free notifications. A component joins its owner when it is constructed. The owner keeps its
 * owned components in insertion order in m_components and also in m_nameIndex by case-folded name;
 * insertOwned, removeOwned and ChangeName keep the two in step. A free-notification link is held
 * on both sides in m_freeNotifies, and the destructor tells each partner before it frees the owned
 * components and leaves its owner. A rename is checked by the owner's ValidateRename before
 * ChangeName moves the index entry.
 */
#include "Persistent.h"

#include "ClassErrors.h"

#include <algorithm>

namespace kw {

// ---------------------------------------------------------------------------------------
// TPersistent

TPersistent::TPersistent() = default;
TPersistent::~TPersistent() = default;

// Keeps what follows the last "::", so "kw::TComponent" gives "TComponent"; a null meta-object
// gives "nil", the same word AssignError uses for a missing source.
QString classNameOf(const QMetaObject* meta) {
    if (!meta)
        return QStringLiteral("nil");
    const QString full = QString::fromLatin1(meta->className());
    const qsizetype colon = full.lastIndexOf(QLatin1String("::"));
    return colon < 0 ? full : full.mid(colon + 2);
}

QString TPersistent::ClassName() const {
    return classNameOf(metaObject());
}

bool TPersistent::InheritsFrom(const QMetaObject& Base) const {
    return metaObject()->inherits(&Base);
}

// The base knows no source class, so it lets the source copy itself through AssignTo(this); a null
// source raises at once with "nil" as the source name.
void TPersistent::Assign(TPersistent* Source) {
    if (Source) {
        Source->AssignTo(this);
        return;
    }
    AssignError(nullptr);
}

// Reached when no override on either side handled the pair; the error is raised from the
// destination so the message reads "Cannot assign a <source> to a <destination>".
void TPersistent::AssignTo(TPersistent* Dest) {
    Dest->AssignError(this);
}

void TPersistent::AssignError(TPersistent* Source) {
    const QString sourceName = Source ? Source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(sourceName, ClassName()));
}

TPersistent* TPersistent::GetOwner() const {
    return nullptr;
}

// Recurses through GetOwner and joins with dots; an owner whose path is empty adds nothing, so an
// object without owner gives just its class name.
QString TPersistent::GetNamePath() const {
    const TPersistent* owner = GetOwner();
    const QString ownerPath = owner ? owner->GetNamePath() : QString();
    return ownerPath.isEmpty() ? ClassName() : ownerPath + QLatin1Char('.') + ClassName();
}

void TPersistent::DefineProperties(TFiler*) {}

// ---------------------------------------------------------------------------------------
// TComponent

bool IsValidIdent(const QString& Ident) {
    if (Ident.isEmpty())
        return false;
    auto letter = [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
               (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_');
    };
    // Only ASCII letters and '_' may start a name; the loop below checks the first character again
    // and also allows digits, so "Label1" passes and "1Label" or "Büro" do not.
    if (!letter(Ident[0]))
        return false;
    for (QChar c : Ident)
        if (!letter(c) && !(c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            return false;
    return true;
}

// Goes through InsertComponent, so the cycle check and the opInsert notification apply as for a
// later insert; m_name is still empty here, so no name clash can be raised.
TComponent::TComponent(TComponent* AOwner) {
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
    // Marks the whole owned subtree first, so overrides called below can tell these objects are
    // going.
    Destroying();
    while (!m_freeNotifies.empty()) {
        // The partner drops this from its own list before its Notification runs, so its
        // RemoveFreeNotification(this) finds nothing and never touches this half-destroyed list.
        TComponent* other = m_freeNotifies.back();
        m_freeNotifies.pop_back();
        auto& theirs = other->m_freeNotifies;
        theirs.erase(std::remove(theirs.begin(), theirs.end(), this), theirs.end());
        other->Notification(this, opRemove);
    }
    // Owned components go before this one leaves its owner, last created first.
    DestroyComponents();
    if (m_owner)
        m_owner->RemoveComponent(this);
}

TComponent* TComponent::Components(int Index) const {
    if (Index < 0 || Index >= ComponentCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return m_components[std::size_t(Index)];
}

int TComponent::ComponentIndex() const {
    if (!m_owner)
        return -1;
    const auto& list = m_owner->m_components;
    const auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

// The look-up is case-folded, so "LABEL1" finds "Label1"; an empty name never matches, although
// unnamed components exist.
TComponent* TComponent::FindComponent(const QString& AName) const {
    if (AName.isEmpty())
        return nullptr;
    return m_nameIndex.value(AName.toCaseFolded(), nullptr);
}

// Walks from this up through its owners; finding AComponent there, this included, means inserting
// it would make an ownership cycle.
void TComponent::validateContainer(TComponent* AComponent) {
    for (TComponent* c = this; c; c = c->m_owner)
        if (c == AComponent)
            throw EComponentError(
                QStringLiteral("A component cannot own itself or one of its owners"));
}

void TComponent::InsertComponent(TComponent* AComponent) {
    if (!AComponent)
        return;
    validateContainer(AComponent);
    if (AComponent->m_owner == this)
        return;
    // Checked before the component leaves its old owner, so a name clash leaves it where it was;
    // the empty CurName makes any existing name count as a change.
    ValidateRename(AComponent, QString(), AComponent->m_name);
    if (AComponent->m_owner)
        AComponent->m_owner->RemoveComponent(AComponent);
    insertOwned(AComponent);
    // A component joining a designing owner becomes designing, with its own owned components
    // (SetChildren defaults to true).
    if (IsDesigning())
        AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
    if (!AComponent || AComponent->m_owner != this)
        return;
    // Sent while AComponent is still in m_components, so the base passes the opRemove on to it as
    // well.
    Notification(AComponent, opRemove);
    removeOwned(AComponent);
}

// Appending keeps list order equal to insertion order; unnamed components stay out of the name
// index.
void TComponent::insertOwned(TComponent* AComponent) {
    m_components.push_back(AComponent);
    AComponent->m_owner = this;
    if (!AComponent->m_name.isEmpty())
        m_nameIndex.insert(AComponent->m_name.toCaseFolded(), AComponent);
}

void TComponent::removeOwned(TComponent* AComponent) {
    // From the back: components usually leave in reverse creation order.
    const auto it = std::find(m_components.rbegin(), m_components.rend(), AComponent);
    // std::next(it).base() turns the reverse iterator into the forward iterator of the same
    // element.
    if (it != m_components.rend())
        m_components.erase(std::next(it).base());
    AComponent->m_owner = nullptr;
    if (!AComponent->m_name.isEmpty()) {
        // The entry is erased only while it maps to this component, so an entry another component
        // holds under the same folded name stays.
        const auto it = m_nameIndex.find(AComponent->m_name.toCaseFolded());
        if (it != m_nameIndex.end() && it.value() == AComponent)
            m_nameIndex.erase(it);
    }
}

void TComponent::DestroyComponents() {
    while (!m_components.empty()) {
        TComponent* last = m_components.back();
        // Detached before delete, so the child's destructor finds no owner and does not call
        // RemoveComponent on this one.
        removeOwned(last);
        delete last;
    }
}

// The link is made mutual by recursion: A->FreeNotification(B) adds B and calls
// B->FreeNotification(A), which adds A and calls back once more; A then already holds B, so the
// recursion stops after three calls.
void TComponent::FreeNotification(TComponent* AComponent) {
    if (!AComponent || AComponent == this)
        return;
    if (std::find(m_freeNotifies.begin(), m_freeNotifies.end(), AComponent) ==
        m_freeNotifies.end()) {
        m_freeNotifies.push_back(AComponent);
        AComponent->FreeNotification(this);
    }
    m_state |= csFreeNotification;
}

// The same mutual recursion as FreeNotification: the partner's call back finds nothing and
// returns; csFreeNotification is cleared once no link is left.
void TComponent::RemoveFreeNotification(TComponent* AComponent) {
    const auto it = std::find(m_freeNotifies.begin(), m_freeNotifies.end(), AComponent);
    if (it == m_freeNotifies.end())
        return;
    m_freeNotifies.erase(it);
    AComponent->RemoveFreeNotification(this);
    if (m_freeNotifies.empty())
        m_state &= ~TComponentState(csFreeNotification);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == opRemove && AComponent)
        RemoveFreeNotification(AComponent);
    // Last to first, re-checking the bound: a notification may free components.
    for (std::size_t i = m_components.size(); i-- > 0;) {
        // With six components, if notifying index 5 frees indices 4 and 5, the size drops to 4,
        // index 4 is skipped by this check and the loop goes on with 3.
        if (i < m_components.size())
            m_components[i]->Notification(AComponent, Operation);
    }
}

void TComponent::SetName(const QString& NewName) {
    // The comparison is case-sensitive, so "label1" to "Label1" still goes through ChangeName; an
    // empty name is allowed and removes the component from its owner's index.
    if (m_name == NewName)
        return;
    if (!NewName.isEmpty() && !IsValidIdent(NewName))
        throw EComponentError(QStringLiteral("'%1' is not a valid component name").arg(NewName));
    // Without an owner the base ValidateRename finds nothing to clash with, but the call still
    // reaches overrides.
    if (m_owner)
        m_owner->ValidateRename(this, m_name, NewName);
    else
        ValidateRename(nullptr, m_name, NewName);
    ChangeName(NewName);
}

void TComponent::ValidateRename(TComponent* AComponent, const QString& CurName,
                                const QString& NewName) {
    // A change only in case of the component's own name skips the look-up, and finding AComponent
    // itself is no clash.
    if (AComponent && !NewName.isEmpty() && CurName.compare(NewName, Qt::CaseInsensitive) != 0) {
        TComponent* existing = FindComponent(NewName);
        if (existing && existing != AComponent)
            throw EComponentError(
                QStringLiteral("A component named %1 already exists").arg(NewName));
    }
    // While designing, the name must also be free among the components of each designing owner
    // further up.
    if (IsDesigning() && m_owner)
        m_owner->ValidateRename(AComponent, CurName, NewName);
}

// Does no checks; the owner's index entry moves from the old folded name to the new one, and
// QHash::insert replaces any entry already held under the new key.
void TComponent::ChangeName(const QString& NewName) {
    if (m_owner && !m_name.isEmpty()) {
        const auto it = m_owner->m_nameIndex.find(m_name.toCaseFolded());
        if (it != m_owner->m_nameIndex.end() && it.value() == this)
            m_owner->m_nameIndex.erase(it);
    }
    m_name = NewName;
    if (m_owner && !m_name.isEmpty())
        m_owner->m_nameIndex.insert(m_name.toCaseFolded(), this);
}

void TComponent::SetDesigning(bool Value, bool SetChildren) {
    SetComponentStateFlag(csDesigning, Value);
    if (SetChildren)
        for (TComponent* c : m_components)
            c->SetDesigning(Value, true);
}

void TComponent::Destroying() {
    // Stops the recursion at components already marked, so each owned component's own destructor
    // call returns at once.
    if (m_state.testFlag(csDestroying))
        return;
    m_state |= csDestroying;
    for (TComponent* c : m_components)
        c->Destroying();
}

void TComponent::Loaded() {
    SetComponentStateFlag(csLoading, false);
}

void TComponent::SetComponentStateFlag(ComponentStateFlag Flag, bool On) {
    if (On)
        m_state |= Flag;
    else
        m_state &= ~TComponentState(Flag);
}

// By default a component streams no children, names no child owner (the stream's root is used) and
// is itself the parent of children read back.
void TComponent::GetChildren(const TGetChildProc&, TComponent*) {}
TComponent* TComponent::GetChildOwner() {
    return nullptr;
}
TComponent* TComponent::GetChildParent() {
    return this;
}
void TComponent::SetParentComponent(TComponent*) {}
TComponent* TComponent::GetParentComponent() const {
    return nullptr;
}
bool TComponent::HasParent() const {
    return false;
}
void TComponent::SetChildOrder(TComponent*, int) {}

TPersistent* TComponent::GetOwner() const {
    return m_owner;
}

// Only the component's name, not its owner's path as in TPersistent; an unnamed component gives an
// empty path.
QString TComponent::GetNamePath() const {
    return m_name;
}

} // namespace kw
