#pragma once

#include "platform/classes/Persistent.h"
#include "print/KwFrame.h"

#include <memory>

namespace kw::test {

// A component with a frame, to stream frames the way components do.
class FrameHolder : public TComponent {
    Q_OBJECT
    Q_PROPERTY(kw::TKwRFrame* Frame READ Frame WRITE SetFrame)
public:
    FrameHolder() : m_frame(std::make_unique<TKwRFrame>()) {}
    TKwRFrame* Frame() const { return m_frame.get(); }
    void SetFrame(TKwRFrame* Value) { m_frame->Assign(Value); }

private:
    std::unique_ptr<TKwRFrame> m_frame;
};

} // namespace kw::test
