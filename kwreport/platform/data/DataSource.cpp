/*
 * Implements the notification chain between a data set, its data sources and their data links,
 * along with record-number bookmarks and relative moves for TDataSet. A data set keeps a list of
 * sources, and each source keeps a list of links. SetDataSet and SetDataSource update both sides
 * of a pair together. An event travels from DataEvent to each source's dataEvent, which runs the
 * source's handlers, and then through notifyLinks to each link's virtual hook. The dispatch loops
 * walk copies of the lists, because a handler may detach itself while the walk is running.
 */
#include "DataSource.h"

#include "platform/core/Exceptions.h"

#include <QtEndian>

#include <algorithm>

namespace kw {

// ---------------------------------------------------------------------------------------
// The parts of TDataSet that serve links, bookmarks and notifications.

namespace {

// Packs the record number into 8 little-endian bytes, so a bookmark has the same layout on any
// host; record 3 becomes 03 followed by seven zero bytes.
TBookmark encodeRecNo(qint64 recNo) {
    TBookmark bookmark(8, Qt::Uninitialized);
    qToLittleEndian<qint64>(recNo, bookmark.data());
    return bookmark;
}

// A bookmark that is not exactly 8 bytes, including an empty one, decodes to 0, which
// BookmarkValid rejects because record numbers start at 1.
qint64 decodeRecNo(const TBookmark& bookmark) {
    if (bookmark.size() != 8)
        return 0;
    return qFromLittleEndian<qint64>(bookmark.constData());
}

} // namespace

// Steps one record at a time and returns the signed count actually moved; with Distance 5 and only
// two records ahead it returns 2 and leaves EOF set. A failed step sets that end's flag, which
// stops the loop, and a successful step clears the opposite flag. AfterScroll fires for any
// non-zero Distance, even when nothing moved.
int TDataSet::MoveBy(int Distance) {
    CheckActive();
    int moved = 0;
    if (Distance > 0) {
        while (moved < Distance && !m_eof) {
            if (InternalNext()) {
                ++moved;
                m_bof = false;
            } else {
                m_eof = true;
            }
        }
    } else if (Distance < 0) {
        while (moved > Distance && !m_bof) {
            if (InternalPrior()) {
                --moved;
                m_eof = false;
            } else {
                m_bof = true;
            }
        }
    }
    if (Distance != 0)
        DoAfterScroll();
    return moved;
}

// An inactive set, or one with no current record (RecNo 0 or below), yields an empty bookmark.
TBookmark TDataSet::GetBookmark() const {
    if (!m_active || RecNo() <= 0)
        return {};
    return encodeRecNo(RecNo());
}

bool TDataSet::BookmarkValid(const TBookmark& Bookmark) const {
    const qint64 recNo = decodeRecNo(Bookmark);
    return m_active && recNo >= 1 && recNo <= RecordCount();
}

// A target ahead of the cursor is reached by walking forward from where it stands; the walk
// restarts at the first record only when the target lies behind or there is no current record. For
// example, going from record 7 to record 3 calls InternalFirst and then steps forward to 3.
void TDataSet::GotoBookmark(const TBookmark& Bookmark) {
    CheckActive();
    if (!BookmarkValid(Bookmark))
        throw EDatabaseError(QStringLiteral("Record not found"));
    const qint64 target = decodeRecNo(Bookmark);
    if (RecNo() != target) {
        if (RecNo() <= 0 || RecNo() > target)
            InternalFirst();
        while (RecNo() < target && InternalNext()) {
        }
    }
    // The target passed the range check in BookmarkValid, so neither end flag applies.
    m_bof = false;
    m_eof = false;
    DoAfterScroll();
}

// A null or empty value gives empty bytes; any other value gives its text as UTF-8.
QByteArray TDataSet::GetFieldBytes(const TField& field) const {
    const Variant value = GetFieldValue(field);
    if (value.isNull() || value.isEmpty())
        return {};
    return value.toText().toUtf8();
}

// Extra calls are ignored instead of driving the counter below zero, and only the call that brings
// it back to zero broadcasts deDataSetChanged, so controls refresh once.
void TDataSet::EnableControls() {
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0)
        DataEvent(deDataSetChanged);
}

// deActiveChanged is delivered even while controls are disabled, so links still learn that the set
// opened or closed.
void TDataSet::DataEvent(DataEventKind Event) {
    if (Event != deActiveChanged && ControlsDisabled())
        return;
    // A notification may detach sources; walk a copy.
    const std::vector<TDataSource*> sources = m_dataSources;
    for (TDataSource* source : sources)
        source->dataEvent(int(Event));
}

// The AfterScroll handler runs before the sources hear deDataSetScroll.
void TDataSet::DoAfterScroll() {
    if (AfterScroll)
        AfterScroll(this);
    if (!m_dataSources.empty())
        DataEvent(deDataSetScroll);
}

// ---------------------------------------------------------------------------------------

TDataLink::~TDataLink() {
    // Detaching removes this link from its source's list, so the source keeps no pointer to a
    // destroyed link.
    SetDataSource(nullptr);
}

// Moves the link from the old source's list to the new one, then calls ActiveChanged so the
// control can check Active again; setting the same source does nothing and sends no notification.
void TDataLink::SetDataSource(TDataSource* value) {
    if (value == m_dataSource)
        return;
    if (m_dataSource) {
        auto& links = m_dataSource->m_links;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    m_dataSource = value;
    if (m_dataSource)
        m_dataSource->m_links.push_back(this);
    ActiveChanged();
}

TDataSet* TDataLink::DataSet() const {
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

bool TDataLink::Active() const {
    return m_dataSource && m_dataSource->Enabled() && m_dataSource->DataSet() &&
           m_dataSource->DataSet()->Active();
}

// ---------------------------------------------------------------------------------------

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

// Detaches from the data set first, then from each link; it walks a copy because each link's
// SetDataSource erases itself from m_links.
TDataSource::~TDataSource() {
    SetDataSet(nullptr);
    const std::vector<TDataLink*> links = m_links;
    for (TDataLink* link : links)
        link->SetDataSource(nullptr);
}

// Keeps the set's source list and its free-notification registration in step with m_dataSet. It
// then goes through dataEvent, so OnStateChange fires as well as the links' ActiveChanged.
void TDataSource::SetDataSet(TDataSet* value) {
    if (value == m_dataSet)
        return;
    if (m_dataSet) {
        auto& sources = m_dataSet->m_dataSources;
        sources.erase(std::remove(sources.begin(), sources.end(), this), sources.end());
        m_dataSet->RemoveFreeNotification(this);
    }
    m_dataSet = value;
    if (m_dataSet) {
        m_dataSet->m_dataSources.push_back(this);
        m_dataSet->FreeNotification(this);
    }
    dataEvent(TDataSet::deActiveChanged);
}

// Only the links hear this change; OnStateChange is not raised.
void TDataSource::SetEnabled(bool value) {
    if (value == m_enabled)
        return;
    m_enabled = value;
    notifyLinks(TDataSet::deActiveChanged);
}

TDataSetState TDataSource::State() const {
    return m_enabled && m_dataSet ? m_dataSet->State() : dsInactive;
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == m_dataSet) {
        // The data set is being destroyed: forget it without touching it further.
        m_dataSet = nullptr;
        // The links are told directly; OnStateChange is not raised here.
        notifyLinks(TDataSet::deActiveChanged);
    }
}

// Handlers run first: deActiveChanged goes to OnStateChange, and every other event goes to
// OnDataChange with a null field. While the source is disabled, only deActiveChanged reaches the
// links.
void TDataSource::dataEvent(int event) {
    if (event == TDataSet::deActiveChanged) {
        if (OnStateChange)
            OnStateChange(this);
    } else if (OnDataChange) {
        OnDataChange(this, nullptr);
    }
    if (m_enabled || event == TDataSet::deActiveChanged)
        notifyLinks(event);
}

// Any code other than deActiveChanged or deDataSetChanged, for example deDataSetScroll, is treated
// as a scroll.
void TDataSource::notifyLinks(int event) {
    const std::vector<TDataLink*> links = m_links;
    for (TDataLink* link : links) {
        switch (event) {
        case TDataSet::deActiveChanged:
            link->ActiveChanged();
            break;
        case TDataSet::deDataSetChanged:
            link->DataSetChanged();
            break;
        default:
            link->DataSetScrolled();
            break;
        }
    }
}

} // namespace kw
