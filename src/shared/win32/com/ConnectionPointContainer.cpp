/*
 * Exposes the one embedded connection point through enumeration or lookup by its event IID; the
 * AddRef on the point lands on the container, whose count the point shares.
 */
#include "shared/win32/com/ConnectionPointContainer.h"

#include <vector>

#include "shared/win32/com/Enumerator.h"
#include "shared/win32/com/Guarded.h"

namespace velmora::com {

STDMETHODIMP SingleConnectionPointContainer::EnumConnectionPoints(IEnumConnectionPoints** points) {
    if (points == nullptr) return E_POINTER;
    *points = nullptr;
    return Guarded([&] {
        const std::vector<IConnectionPoint*> items{&point_};
        *points = new ConnectionPointEnumerator(items);
        return S_OK;
    });
}

STDMETHODIMP SingleConnectionPointContainer::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    if (point == nullptr) return E_POINTER;
    *point = nullptr;
    // Any other IID, IID_IDispatch included, finds no point.
    if (!IsEqualIID(iid, point_.EventIid())) return CONNECT_E_NOCONNECTION;
    point_.AddRef();
    *point = &point_;
    return S_OK;
}

}  // namespace velmora::com
