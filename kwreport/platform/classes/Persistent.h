#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace kw {

class TFiler;
class TReader;
class TWriter;

// An object with published properties that can be copied (Assign) and streamed.
//
// Published properties are Q_PROPERTYs. Declared defaults, stored rules and special value
// types are declared beside them with Q_CLASSINFO (see PropertyTable.h):
//   Q_CLASSINFO("default:Width", "1")           the value that is not written
//   Q_CLASSINFO("stored:Font", "IsFontStored")  a Q_INVOKABLE bool method, or "false"
//   Q_CLASSINFO("type:Color", "TColor")         an integer written through an identifier map
class TPersistent : public QObject {
    Q_OBJECT
public:
    TPersistent();
    ~TPersistent() override;

    // Copies Source's values into this object; falls back to Source->AssignTo(this) and
    // raises EConvertError ("Cannot assign a %s to a %s") when neither knows the other.
    virtual void Assign(TPersistent* Source);

    // The class name without namespace ("TComponent").
    QString ClassName() const;
    bool InheritsFrom(const QMetaObject& Base) const;

    // The object that owns this one for streaming and naming purposes (a component for
    // its settings objects, the collection for an item).
    virtual TPersistent* GetOwner() const;
    // "Form1.Report1.Frame": the dotted path used by designers and error messages.
    virtual QString GetNamePath() const;

    // Lets an object write data that is no published property ("Strings" of a string list,
    // "Data" of a picture); called by the stream after the published properties.
    virtual void DefineProperties(TFiler* Filer);

protected:
    virtual void AssignTo(TPersistent* Dest);
    [[noreturn]] void AssignError(TPersistent* Source);
};

// The class name of a meta-object without its namespace.
QString classNameOf(const QMetaObject* meta);

enum TOperation { opInsert, opRemove };

// A component: an owner that frees what it owns, a name unique among its owner's
// components, and notifications when components it refers to are freed.
class TComponent : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName STORED false)
    Q_PROPERTY(int Tag READ Tag WRITE SetTag)
    Q_CLASSINFO("default:Tag", "0")
public:
    enum ComponentStateFlag {
        csLoading = 0x1,
        csReading = 0x2,
        csWriting = 0x4,
        csDestroying = 0x8,
        csDesigning = 0x10,
        csAncestor = 0x20,
        csUpdating = 0x40,
        csFixups = 0x80,
        csFreeNotification = 0x100,
        csInline = 0x200,
    };
    Q_DECLARE_FLAGS(TComponentState, ComponentStateFlag)
    Q_FLAG(TComponentState)

    using TGetChildProc = std::function<void(TComponent* Child)>;

    explicit TComponent(TComponent* AOwner = nullptr);
    // Tells the components that refer to this one, then frees the owned components in
    // reverse creation order, then leaves the owner.
    ~TComponent() override;

    TComponent* Owner() const { return m_owner; }
    QString Name() const { return m_name; }
    // Raises EComponentError for a name that is no identifier ("'%s' is not a valid
    // component name") or that another component of the owner has ("A component named %s
    // already exists"). Names compare without regard to case.
    virtual void SetName(const QString& NewName);
    int Tag() const { return m_tag; }
    void SetTag(int Value) { m_tag = Value; }

    int ComponentCount() const { return int(m_components.size()); }
    TComponent* Components(int Index) const;
    // Position in the owner's list, -1 without owner.
    int ComponentIndex() const;
    TComponent* FindComponent(const QString& AName) const;
    void InsertComponent(TComponent* AComponent);
    void RemoveComponent(TComponent* AComponent);
    // Frees every owned component, last created first.
    void DestroyComponents();

    // Asks for a Notification(AComponent, opRemove) when AComponent is freed (and tells
    // AComponent likewise about this component).
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    TComponentState ComponentState() const { return m_state; }
    bool IsDesigning() const { return m_state.testFlag(csDesigning); }
    bool IsLoading() const { return m_state.testFlag(csLoading); }
    // Sets or clears csDesigning, with the owned components when SetChildren is true.
    void SetDesigning(bool Value, bool SetChildren = true);
    // Marks this component and the owned ones as being destroyed.
    void Destroying();
    // Called once the stream has read this component and resolved its references; clears
    // csLoading. Overrides call the inherited method first.
    virtual void Loaded();

    // Streaming hooks. GetChildren enumerates the components written as this one's
    // children (none by default); GetChildOwner and GetChildParent name the owner and the
    // parent given to children read back (nullptr owner: the stream's root).
    virtual void GetChildren(const TGetChildProc& Proc, TComponent* Root);
    virtual TComponent* GetChildOwner();
    virtual TComponent* GetChildParent();
    // Gives a child read from a stream its parent (the object being read into).
    virtual void SetParentComponent(TComponent* Value);
    virtual TComponent* GetParentComponent() const;
    virtual bool HasParent() const;
    // Reads this component's properties and children (overrides prepare, then call the
    // inherited method) and writes them.
    virtual void ReadState(TReader* Reader);
    virtual void WriteState(TWriter* Writer);
    // Moves Child to position Order among the children (ffChildPos of a stream).
    virtual void SetChildOrder(TComponent* Child, int Order);

    TPersistent* GetOwner() const override;
    QString GetNamePath() const override;

    // Used by the stream while it reads and writes.
    void SetComponentStateFlag(ComponentStateFlag Flag, bool On);

protected:
    // Called for every component inserted into or removed from the owner, and for every
    // component this one asked FreeNotification of when it is freed. References to
    // AComponent must be cleared here for opRemove. The base passes the notification on to
    // the owned components.
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    virtual void ValidateRename(TComponent* AComponent, const QString& CurName,
                                const QString& NewName);
    // Sets the name without checks (SetName validates first).
    void ChangeName(const QString& NewName);

private:
    void insertOwned(TComponent* AComponent);
    void removeOwned(TComponent* AComponent);
    void validateContainer(TComponent* AComponent);

    TComponent* m_owner = nullptr;
    QString m_name;
    int m_tag = 0;
    TComponentState m_state;
    std::vector<TComponent*> m_components;
    std::vector<TComponent*> m_freeNotifies;
    // Owned components by case-folded name, so look-ups stay fast in large owners.
    QHash<QString, TComponent*> m_nameIndex;

    friend class TReader;
    friend class TWriter;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TComponent::TComponentState)

// True for an identifier: a letter or '_' followed by letters, digits and '_'.
bool IsValidIdent(const QString& Ident);

} // namespace kw
