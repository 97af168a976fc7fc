#pragma once

#include "DataSet.h"

#include "platform/classes/Persistent.h"

#include <functional>
#include <vector>

namespace kw {

class TDataSource;

// The connection of a data-aware control to a data source: the control overrides the
// notifications it needs. A link removes itself from its source when it is destroyed.
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return m_dataSource; }
    void SetDataSource(TDataSource* value);
    TDataSet* DataSet() const;
    // The data source is enabled and its data set open.
    bool Active() const;

protected:
    friend class TDataSource;
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() {}
    virtual void DataSetScrolled() {}

private:
    TDataSource* m_dataSource = nullptr;
};

// Connects data-aware controls (and the master side of master-detail links) to a data
// set: they hear when it opens or closes and when its current record changes.
class TDataSource : public TComponent {
    Q_OBJECT
    Q_PROPERTY(bool AutoEdit READ AutoEdit WRITE SetAutoEdit)
    Q_PROPERTY(kw::TDataSet* DataSet READ DataSet WRITE SetDataSet)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_CLASSINFO("default:AutoEdit", "true")
    Q_CLASSINFO("default:Enabled", "true")

public:
    explicit TDataSource(TComponent* AOwner = nullptr);
    ~TDataSource() override;

    TDataSet* DataSet() const { return m_dataSet; }
    void SetDataSet(TDataSet* value);
    // A disabled source tells its links that the data set is inactive.
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    bool AutoEdit() const { return m_autoEdit; }
    void SetAutoEdit(bool value) { m_autoEdit = value; }
    TDataSetState State() const;

    // Events: OnStateChange when the data set opens or closes, OnDataChange when its
    // current record changes (Field is nullptr: the whole record).
    std::function<void(TDataSource* Sender)> OnStateChange;
    std::function<void(TDataSource* Sender, TField* Field)> OnDataChange;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TDataSet;
    friend class TDataLink;
    void dataEvent(int event);
    void notifyLinks(int event);

    TDataSet* m_dataSet = nullptr;
    bool m_enabled = true;
    bool m_autoEdit = true;
    std::vector<TDataLink*> m_links;
};

} // namespace kw
