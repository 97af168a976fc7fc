#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QObject;

namespace kw {

// An ordered list of text lines, each with an optional object pointer.
//
// Errors: an index outside the list raises EListError "List index out of bounds (%d)".
// Lines of the form Name=Value can be read and written by name (Names, Values, SetValue);
// names are compared without regard to case.
class TStrings {
public:
    TStrings() = default;
    TStrings(const TStrings&) = delete;
    TStrings& operator=(const TStrings&) = delete;
    virtual ~TStrings() = default;

    virtual int Count() const = 0;
    QString Strings(int index) const { return Get(index); }
    void SetStrings(int index, const QString& text) { Put(index, text); }
    QString operator[](int index) const { return Get(index); }

    // The object of a line (nullptr when none was given).
    void* Objects(int index) const { return GetObject(index); }
    void SetObjects(int index, void* object) { PutObject(index, object); }
    // The object of a line as a QObject, for lists whose objects are QObjects.
    QObject* QObjects(int index) const { return static_cast<QObject*>(GetObject(index)); }

    // Adds a line (at its sorted place in a sorted list); returns its index.
    int Add(const QString& text) { return AddObject(text, nullptr); }
    virtual int AddObject(const QString& text, void* object);
    void AddStrings(const TStrings& other);
    void Append(const QString& text) { Add(text); }
    void Insert(int index, const QString& text) { InsertObject(index, text, nullptr); }
    virtual void InsertObject(int index, const QString& text, void* object) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual void Exchange(int index1, int index2);
    void Move(int currentIndex, int newIndex);

    // The first line equal to the text (without regard to case), or -1.
    virtual int IndexOf(const QString& text) const;
    // The first line whose object is the given one, or -1.
    int IndexOfObject(const void* object) const;

    // Name=Value lines.
    int IndexOfName(const QString& name) const;
    QString Names(int index) const;          // text before the first "=", or empty
    QString ValueFromIndex(int index) const; // text after the first "="
    QString Values(const QString& name) const;
    // Sets the value of the named line; an empty value deletes the line, an unknown name
    // adds "name=value".
    void SetValue(const QString& name, const QString& value);

    // Every line followed by CR LF. Setting splits at CR LF, LF or CR; a final line break
    // adds no empty line.
    QString Text() const;
    void SetText(const QString& text);

    // The lines separated by ","; a line holding a blank, a control character, a comma or a
    // double quote is written in double quotes (quotes doubled); an empty single line is "".
    // Reading splits at commas and at unquoted blanks.
    QString CommaText() const;
    void SetCommaText(const QString& text);

    QStringList toStringList() const;
    void setStringList(const QStringList& lines);

    // Copies the lines and their objects of another list (a sorted list sorts them in).
    virtual void Assign(const TStrings& source);
    bool Equals(const TStrings& other) const;

    // Changes between BeginUpdate and the matching EndUpdate are reported once, at the end.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }

protected:
    virtual QString Get(int index) const = 0;
    virtual void Put(int index, const QString& text);
    virtual void* GetObject(int index) const = 0;
    virtual void PutObject(int index, void* object) = 0;
    // Called when the update count changes between 0 and 1.
    virtual void SetUpdateState(bool updating);
    [[noreturn]] static void ListIndexError(int index);

private:
    int m_updateCount = 0;
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

// The string list. With Sorted set, lines are kept in order (without regard to case unless
// CaseSensitive) and Duplicates decides what adding an existing line does.
class TStringList : public TStrings {
public:
    using CompareFunction = std::function<int(TStringList& list, int index1, int index2)>;

    TStringList() = default;
    ~TStringList() override;

    int Count() const override { return int(m_items.size()); }
    int AddObject(const QString& text, void* object) override;
    void InsertObject(int index, const QString& text, void* object) override;
    void Delete(int index) override;
    void Clear() override;
    void Exchange(int index1, int index2) override;
    int IndexOf(const QString& text) const override;
    void Assign(const TStrings& source) override;

    // Binary search in a sorted list: true when found; `index` is the line's index or where
    // it would be inserted.
    bool Find(const QString& text, int& index) const;
    void Sort();
    void CustomSort(const CompareFunction& compare);

    bool Sorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return m_duplicates; }
    void SetDuplicates(TDuplicates duplicates) { m_duplicates = duplicates; }
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool caseSensitive);

    // Called before and after every change (once around a BeginUpdate/EndUpdate block).
    std::function<void(TStringList* sender)> OnChanging;
    std::function<void(TStringList* sender)> OnChange;

protected:
    QString Get(int index) const override;
    void Put(int index, const QString& text) override;
    void* GetObject(int index) const override;
    void PutObject(int index, void* object) override;
    void SetUpdateState(bool updating) override;

    virtual void Changing();
    virtual void Changed();

private:
    struct Item {
        QString text;
        void* object = nullptr;
    };
    int compareTexts(const QString& a, const QString& b) const;
    void checkIndex(int index) const;
    void insertItem(int index, const QString& text, void* object);

    std::vector<Item> m_items;
    bool m_sorted = false;
    bool m_caseSensitive = false;
    TDuplicates m_duplicates = dupIgnore;
};

} // namespace kw
