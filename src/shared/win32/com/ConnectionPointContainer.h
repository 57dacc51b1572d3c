#pragma once
// IConnectionPointContainer for an object with one outgoing dispinterface. The final class supplies
// IUnknown (its own), so the point shares the object's reference count.
#include "shared/win32/WinInclude.h"

#include <ocidl.h>
#include <olectl.h>

#include "shared/win32/com/ConnectionPoint.h"

namespace velmora::com {

class SingleConnectionPointContainer : public IConnectionPointContainer {
  public:
    STDMETHODIMP EnumConnectionPoints(IEnumConnectionPoints** points) override;
    STDMETHODIMP FindConnectionPoint(REFIID iid, IConnectionPoint** point) override;

  protected:
    explicit SingleConnectionPointContainer(REFIID eventIid) : point_(*this, eventIid) {}
    virtual ~SingleConnectionPointContainer() = default;

    ConnectionPoint& Point() { return point_; }

  private:
    ConnectionPoint point_;
};

}  // namespace velmora::com
