#include "Collection.h"

#include "platform/core/Exceptions.h"
#include "platform/core/ScopeGuards.h"

#include <algorithm>

namespace kw {

// ---------------------------------------------------------------------------------------
// TCollectionItem

TCollectionItem::TCollectionItem(TCollection* Collection) {
    SetCollection(Collection);
}

TCollectionItem::~TCollectionItem() {
    SetCollection(nullptr);
}

void TCollectionItem::SetCollection(TCollection* Value) {
    if (m_collection == Value)
        return;
    if (m_collection)
        m_collection->removeItem(this);
    if (Value)
        Value->insertItem(this, Value->Count());
}

int TCollectionItem::Index() const {
    if (!m_collection)
        return -1;
    const auto& items = m_collection->m_items;
    return int(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(int Value) {
    const int current = Index();
    if (current < 0 || Value == current)
        return;
    auto& items = m_collection->m_items;
    Value = std::clamp(Value, 0, int(items.size()) - 1);
    items.erase(items.begin() + current);
    items.insert(items.begin() + Value, this);
    Changed(true);
}

QString TCollectionItem::DisplayName() const {
    return ClassName();
}

TPersistent* TCollectionItem::GetOwner() const {
    return m_collection;
}

QString TCollectionItem::GetNamePath() const {
    if (!m_collection)
        return ClassName();
    return QStringLiteral("%1[%2]").arg(m_collection->GetNamePath()).arg(Index());
}

void TCollectionItem::Changed(bool AllItems) {
    if (m_collection && m_collection->m_updateCount == 0)
        m_collection->Update(AllItems ? nullptr : this);
}

// ---------------------------------------------------------------------------------------
// TCollection

TCollection::TCollection(TCollectionItemClass ItemClass) : m_itemClass(ItemClass) {}

TCollection::~TCollection() {
    m_updateCount = 1; // no Update calls from a dying collection
    while (!m_items.empty())
        delete m_items.back();
}

TCollectionItem* TCollection::Add() {
    if (!m_itemClass.create)
        throw EListError(QStringLiteral("Collection has no item class"));
    TCollectionItem* item = m_itemClass.create(this);
    if (item->m_collection != this)
        item->SetCollection(this);
    return item;
}

TCollectionItem* TCollection::Insert(int Index) {
    if (Index < 0 || Index > Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    TCollectionItem* item = Add();
    item->SetIndex(Index);
    return item;
}

void TCollection::Delete(int Index) {
    TCollectionItem* item = Items(Index);
    Notify(item, cnDeleting);
    delete item;
}

void TCollection::Clear() {
    if (m_items.empty())
        return;
    const UpdateGuard update(*this);
    while (!m_items.empty())
        delete m_items.back();
}

TCollectionItem* TCollection::Items(int Index) const {
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return m_items[std::size_t(Index)];
}

TCollectionItem* TCollection::FindItemID(int ID) const {
    for (TCollectionItem* item : m_items)
        if (item->m_id == ID)
            return item;
    return nullptr;
}

void TCollection::Assign(TPersistent* Source) {
    auto* source = qobject_cast<TCollection*>(Source);
    if (!source) {
        TPersistent::Assign(Source);
        return;
    }
    if (source == this)
        return;
    const UpdateGuard update(*this);
    Clear();
    for (TCollectionItem* item : source->m_items)
        Add()->Assign(item);
}

void TCollection::BeginUpdate() {
    ++m_updateCount;
}

void TCollection::EndUpdate() {
    if (m_updateCount > 0 && --m_updateCount == 0)
        Changed();
}

QString TCollection::GetNamePath() const {
    const TPersistent* owner = GetOwner();
    if (!owner)
        return ClassName();
    const QString ownerPath = owner->GetNamePath();
    if (ownerPath.isEmpty() || m_propName.isEmpty())
        return ClassName();
    return ownerPath + QLatin1Char('.') + m_propName;
}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Changed() {
    if (m_updateCount == 0)
        Update(nullptr);
}

void TCollection::insertItem(TCollectionItem* Item, int Index) {
    m_items.insert(m_items.begin() + Index, Item);
    Item->m_collection = this;
    Item->m_id = m_nextId++;
    Notify(Item, cnAdded);
    Changed();
}

void TCollection::removeItem(TCollectionItem* Item) {
    Notify(Item, cnExtracting);
    m_items.erase(std::remove(m_items.begin(), m_items.end(), Item), m_items.end());
    Item->m_collection = nullptr;
    Changed();
}

// ---------------------------------------------------------------------------------------
// TOwnedCollection

TOwnedCollection::TOwnedCollection(TPersistent* AOwner, TCollectionItemClass ItemClass)
    : TCollection(ItemClass), m_owner(AOwner) {}

} // namespace kw
