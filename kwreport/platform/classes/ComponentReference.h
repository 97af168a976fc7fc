#pragma once

#include "platform/classes/Persistent.h"

namespace kw {

// Points a component's reference at Value. The owner stops watching the old target's
// destruction and watches the new one's, so the reference is cleared (in the owner's
// Notification) when its target is freed. Returns false when the reference was Value already.
template <class T>
bool ReplaceReference(TComponent* Owner, T*& Reference, T* Value) {
    if (Reference == Value)
        return false;
    if (Reference)
        Reference->RemoveFreeNotification(Owner);
    Reference = Value;
    if (Reference)
        Reference->FreeNotification(Owner);
    return true;
}

} // namespace kw
