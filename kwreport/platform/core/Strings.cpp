#include "Strings.h"

#include "Exceptions.h"
#include "ScopeGuards.h"

#include <algorithm>

namespace kw {

// --- TStrings --------------------------------------------------------------------------

void TStrings::ListIndexError(int index) {
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

int TStrings::AddObject(const QString& text, void* object) {
    const int index = Count();
    InsertObject(index, text, object);
    return index;
}

void TStrings::AddStrings(const TStrings& other) {
    const UpdateGuard update(*this);
    for (int i = 0; i < other.Count(); ++i)
        AddObject(other.Get(i), other.GetObject(i));
}

void TStrings::Put(int index, const QString& text) {
    void* object = GetObject(index);
    Delete(index);
    InsertObject(index, text, object);
}

void TStrings::Exchange(int index1, int index2) {
    const QString text1 = Get(index1);
    void* object1 = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, text1);
    PutObject(index2, object1);
}

void TStrings::Move(int currentIndex, int newIndex) {
    if (currentIndex == newIndex)
        return;
    const UpdateGuard update(*this);
    const QString text = Get(currentIndex);
    void* object = GetObject(currentIndex);
    Delete(currentIndex);
    InsertObject(newIndex, text, object);
}

int TStrings::IndexOf(const QString& text) const {
    for (int i = 0; i < Count(); ++i)
        if (Get(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int TStrings::IndexOfObject(const void* object) const {
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == object)
            return i;
    return -1;
}

int TStrings::IndexOfName(const QString& name) const {
    for (int i = 0; i < Count(); ++i) {
        const QString line = Get(i);
        const qsizetype at = line.indexOf(QLatin1Char('='));
        if (at >= 0 && QStringView(line).left(at).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString TStrings::Names(int index) const {
    const QString line = Get(index);
    const qsizetype at = line.indexOf(QLatin1Char('='));
    return at >= 0 ? line.left(at) : QString();
}

QString TStrings::ValueFromIndex(int index) const {
    const QString line = Get(index);
    const qsizetype at = line.indexOf(QLatin1Char('='));
    return at >= 0 ? line.mid(at + 1) : QString();
}

QString TStrings::Values(const QString& name) const {
    const int index = IndexOfName(name);
    return index >= 0 ? ValueFromIndex(index) : QString();
}

void TStrings::SetValue(const QString& name, const QString& value) {
    const int index = IndexOfName(name);
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    const QString line = name + QLatin1Char('=') + value;
    if (index >= 0)
        Put(index, line);
    else
        Add(line);
}

QString TStrings::Text() const {
    QString text;
    for (int i = 0; i < Count(); ++i) {
        text += Get(i);
        text += QLatin1String("\r\n");
    }
    return text;
}

void TStrings::SetText(const QString& text) {
    const UpdateGuard update(*this);
    Clear();
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text.at(end) != QLatin1Char('\r') && text.at(end) != QLatin1Char('\n'))
            ++end;
        Add(text.mid(start, end - start));
        if (end < size && text.at(end) == QLatin1Char('\r'))
            ++end;
        if (end < size && text.at(end) == QLatin1Char('\n'))
            ++end;
        start = end;
    }
}

QString TStrings::CommaText() const {
    const int count = Count();
    if (count == 1 && Get(0).isEmpty())
        return QStringLiteral("\"\"");
    QString result;
    for (int i = 0; i < count; ++i) {
        const QString line = Get(i);
        bool quote = false;
        for (QChar c : line)
            if (c.unicode() <= 32 || c == QLatin1Char('"') || c == QLatin1Char(','))
                quote = true;
        if (i > 0)
            result += QLatin1Char(',');
        if (quote) {
            QString escaped = line;
            escaped.replace(QLatin1String("\""), QLatin1String("\"\""));
            result += QLatin1Char('"') + escaped + QLatin1Char('"');
        } else {
            result += line;
        }
    }
    return result;
}

void TStrings::SetCommaText(const QString& text) {
    const UpdateGuard update(*this);
    Clear();
    const qsizetype size = text.size();
    qsizetype p = 0;
    auto skipBlanks = [&]() {
        while (p < size && text.at(p).unicode() >= 1 && text.at(p).unicode() <= 32)
            ++p;
    };
    skipBlanks();
    while (p < size) {
        QString item;
        if (text.at(p) == QLatin1Char('"')) {
            ++p;
            while (p < size) {
                if (text.at(p) == QLatin1Char('"')) {
                    if (p + 1 < size && text.at(p + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text.at(p++);
            }
        } else {
            const qsizetype begin = p;
            while (p < size && text.at(p).unicode() > 32 && text.at(p) != QLatin1Char(','))
                ++p;
            item = text.mid(begin, p - begin);
        }
        Add(item);
        skipBlanks();
        if (p < size && text.at(p) == QLatin1Char(',')) {
            if (p + 1 >= size)
                Add(QString());
            ++p;
            skipBlanks();
        }
    }
}

QStringList TStrings::toStringList() const {
    QStringList lines;
    lines.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        lines << Get(i);
    return lines;
}

void TStrings::setStringList(const QStringList& lines) {
    const UpdateGuard update(*this);
    Clear();
    for (const QString& line : lines)
        Add(line);
}

void TStrings::Assign(const TStrings& source) {
    if (&source == this)
        return;
    const UpdateGuard update(*this);
    Clear();
    AddStrings(source);
}

bool TStrings::Equals(const TStrings& other) const {
    if (Count() != other.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != other.Get(i))
            return false;
    return true;
}

void TStrings::BeginUpdate() {
    if (m_updateCount++ == 0)
        SetUpdateState(true);
}

void TStrings::EndUpdate() {
    if (m_updateCount <= 0)
        return;
    if (--m_updateCount == 0)
        SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

// --- TStringList -----------------------------------------------------------------------

TStringList::~TStringList() {
    // No notifications while the list dies.
    OnChange = nullptr;
    OnChanging = nullptr;
}

int TStringList::compareTexts(const QString& a, const QString& b) const {
    return QString::compare(a, b, m_caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

void TStringList::checkIndex(int index) const {
    if (index < 0 || index >= Count())
        ListIndexError(index);
}

void TStringList::Changing() {
    if (UpdateCount() == 0 && OnChanging)
        OnChanging(this);
}

void TStringList::Changed() {
    if (UpdateCount() == 0 && OnChange)
        OnChange(this);
}

void TStringList::SetUpdateState(bool updating) {
    if (updating) {
        if (OnChanging)
            OnChanging(this);
    } else if (OnChange) {
        OnChange(this);
    }
}

void TStringList::insertItem(int index, const QString& text, void* object) {
    Changing();
    m_items.insert(m_items.begin() + index, Item{text, object});
    Changed();
}

int TStringList::AddObject(const QString& text, void* object) {
    int index = Count();
    if (m_sorted && Find(text, index)) {
        switch (m_duplicates) {
        case dupIgnore:
            return index;
        case dupError:
            throw EStringListError(QStringLiteral("String list does not allow duplicates"));
        case dupAccept:
            break;
        }
    }
    insertItem(index, text, object);
    return index;
}

void TStringList::InsertObject(int index, const QString& text, void* object) {
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted string list"));
    if (index < 0 || index > Count())
        ListIndexError(index);
    insertItem(index, text, object);
}

void TStringList::Delete(int index) {
    checkIndex(index);
    Changing();
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TStringList::Clear() {
    if (m_items.empty())
        return;
    Changing();
    m_items.clear();
    Changed();
}

void TStringList::Exchange(int index1, int index2) {
    checkIndex(index1);
    checkIndex(index2);
    Changing();
    std::swap(m_items[std::size_t(index1)], m_items[std::size_t(index2)]);
    Changed();
}

int TStringList::IndexOf(const QString& text) const {
    if (!m_sorted) {
        for (int i = 0; i < Count(); ++i)
            if (compareTexts(m_items[std::size_t(i)].text, text) == 0)
                return i;
        return -1;
    }
    int index = 0;
    return Find(text, index) ? index : -1;
}

void TStringList::Assign(const TStrings& source) {
    if (&source == this)
        return;
    // Lines and objects only; a sorted target keeps its order and duplicate rule.
    const auto* list = dynamic_cast<const TStringList*>(&source);
    if (list && !m_sorted) {
        BeginUpdate();
        m_items = list->m_items;
        EndUpdate();
        return;
    }
    TStrings::Assign(source);
}

bool TStringList::Find(const QString& text, int& index) const {
    // Lower bound: with duplicates the first equal line is found.
    int low = 0;
    int high = Count() - 1;
    bool found = false;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int c = compareTexts(m_items[std::size_t(middle)].text, text);
        if (c < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
            if (c == 0) {
                found = true;
                if (m_duplicates != dupAccept)
                    low = middle;
            }
        }
    }
    index = low;
    return found;
}

void TStringList::Sort() {
    CustomSort([](TStringList& list, int a, int b) {
        return list.compareTexts(list.m_items[std::size_t(a)].text,
                                 list.m_items[std::size_t(b)].text);
    });
}

void TStringList::CustomSort(const CompareFunction& compare) {
    if (Count() < 2)
        return;
    Changing();
    // The compare function sees indices into the list as it stands, so sort a permutation.
    std::vector<int> order(m_items.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<Item> sorted;
    sorted.reserve(m_items.size());
    for (int i : order)
        sorted.push_back(m_items[std::size_t(i)]);
    m_items = std::move(sorted);
    Changed();
}

void TStringList::SetSorted(bool sorted) {
    if (sorted == m_sorted)
        return;
    if (sorted)
        Sort();
    m_sorted = sorted;
}

void TStringList::SetCaseSensitive(bool caseSensitive) {
    if (caseSensitive == m_caseSensitive)
        return;
    m_caseSensitive = caseSensitive;
    if (m_sorted)
        Sort();
}

QString TStringList::Get(int index) const {
    checkIndex(index);
    return m_items[std::size_t(index)].text;
}

void TStringList::Put(int index, const QString& text) {
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted string list"));
    checkIndex(index);
    Changing();
    m_items[std::size_t(index)].text = text;
    Changed();
}

void* TStringList::GetObject(int index) const {
    checkIndex(index);
    return m_items[std::size_t(index)].object;
}

void TStringList::PutObject(int index, void* object) {
    checkIndex(index);
    Changing();
    m_items[std::size_t(index)].object = object;
    Changed();
}

} // namespace kw
