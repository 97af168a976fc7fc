#pragma once

// Gathering the data sets an expression may address, and finding one by its name.

#include "platform/data/DataSet.h"

namespace kw {

class TComponent;

// Appends to List every data set owned by Root, and by the components Root owns that are
// no data sets, depth first in ownership order. MainDataSet (may be nullptr) is put at the
// front instead, since unqualified field names are looked up in the first data set; it is
// put there also when Root does not own it.
void CollectDataSets(TDataSetList& List, TComponent* Root, TDataSet* MainDataSet);

// The first data set of List whose component name equals Name without regard to case, or
// nullptr. Never raises.
TDataSet* FindDataSetByName(const TDataSetList& List, const QString& Name);

} // namespace kw
