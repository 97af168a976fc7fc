#pragma once

#include "Persistent.h"

#include <vector>

namespace kw {

class TCollection;
class TCollectionItem;

// The item class of a collection: its meta-object and how to create an item in a collection.
struct TCollectionItemClass {
    const QMetaObject* metaObject = nullptr;
    TCollectionItem* (*create)(TCollection* Collection) = nullptr;
};

// One item of a collection; freeing it removes it from its collection.
class TCollectionItem : public TPersistent {
    Q_OBJECT
public:
    explicit TCollectionItem(TCollection* Collection = nullptr);
    ~TCollectionItem() override;

    TCollection* Collection() const { return m_collection; }
    // Moves the item into another collection (nullptr: none).
    void SetCollection(TCollection* Value);
    int Index() const;
    // Moves the item to another position of its collection.
    void SetIndex(int Value);
    // A number unique within the collection, kept when the item moves.
    int ID() const { return m_id; }
    virtual QString DisplayName() const;

    TPersistent* GetOwner() const override;
    QString GetNamePath() const override;

protected:
    // Tells the collection that this item (AllItems false) or every item changed.
    void Changed(bool AllItems);

private:
    TCollection* m_collection = nullptr;
    int m_id = 0;
    friend class TCollection;
};

// An ordered list of items of one class that it owns.
class TCollection : public TPersistent {
    Q_OBJECT
public:
    explicit TCollection(TCollectionItemClass ItemClass);
    template <class Item>
    static TCollectionItemClass itemClass() {
        return {&Item::staticMetaObject,
                [](TCollection* c) -> TCollectionItem* { return new Item(c); }};
    }
    ~TCollection() override;

    TCollectionItem* Add();
    // Creates an item at Index (0..Count).
    TCollectionItem* Insert(int Index);
    // Frees the item at Index; EListError for an index outside the list.
    void Delete(int Index);
    void Clear();
    int Count() const { return int(m_items.size()); }
    TCollectionItem* Items(int Index) const;
    TCollectionItem* FindItemID(int ID) const;
    const TCollectionItemClass& ItemClass() const { return m_itemClass; }

    // Replaces the items by copies of Source's (each item copied with Assign).
    void Assign(TPersistent* Source) override;

    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

    // "Report1.Variables" when the collection belongs to a named owner.
    QString GetNamePath() const override;
    // The name of the owner's property that holds this collection (for GetNamePath).
    QString PropName() const { return m_propName; }
    void SetPropName(const QString& Value) { m_propName = Value; }

    // Typed access for subclasses: items(i) as the item class.
    template <class Item>
    Item* ItemAs(int Index) const {
        return static_cast<Item*>(Items(Index));
    }

protected:
    // Called after a change of one item or, with nullptr, of the whole collection (not
    // while updates are held by BeginUpdate).
    virtual void Update(TCollectionItem* Item);
    enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };
    virtual void Notify(TCollectionItem* Item, TCollectionNotification Action);
    void Changed();

private:
    void insertItem(TCollectionItem* Item, int Index);
    void removeItem(TCollectionItem* Item);

    TCollectionItemClass m_itemClass;
    std::vector<TCollectionItem*> m_items;
    int m_nextId = 0;
    int m_updateCount = 0;
    QString m_propName;
    friend class TCollectionItem;
};

// A collection that names an owner for streaming and naming.
class TOwnedCollection : public TCollection {
    Q_OBJECT
public:
    TOwnedCollection(TPersistent* AOwner, TCollectionItemClass ItemClass);
    TPersistent* GetOwner() const override { return m_owner; }

private:
    TPersistent* m_owner;
};

} // namespace kw
