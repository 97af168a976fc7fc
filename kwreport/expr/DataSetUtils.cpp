#include "DataSetUtils.h"

#include "platform/classes/Persistent.h"

namespace kw {

namespace {

void collectOwned(TDataSetList& list, TComponent* root, TDataSet* mainDataSet) {
    for (int i = 0; i < root->ComponentCount(); ++i) {
        TComponent* component = root->Components(i);
        if (auto* dataSet = qobject_cast<TDataSet*>(component)) {
            if (dataSet == mainDataSet)
                continue; // placed at the front by the caller
            list.append(dataSet);
        } else if (component) {
            collectOwned(list, component, mainDataSet);
        }
    }
}

} // namespace

void CollectDataSets(TDataSetList& List, TComponent* Root, TDataSet* MainDataSet) {
    if (Root)
        collectOwned(List, Root, MainDataSet);
    if (MainDataSet) {
        List.removeAll(MainDataSet);
        List.prepend(MainDataSet);
    }
}

TDataSet* FindDataSetByName(const TDataSetList& List, const QString& Name) {
    for (TDataSet* dataSet : List)
        if (dataSet && dataSet->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return dataSet;
    return nullptr;
}

} // namespace kw
