#include "shared/win32/com/ServerInstance.h"

namespace velmora::com {

ServerInstance::ServerInstance(const wchar_t* name) : lock_(CreateMutexW(nullptr, FALSE, name)) {}

ServerInstance::~ServerInstance() {
    Release();
}

bool ServerInstance::Acquire(DWORD waitMs) {
    if (owned_ || !lock_) return true;
    switch (WaitForSingleObject(lock_.Get(), waitMs)) {
        case WAIT_OBJECT_0:
        case WAIT_ABANDONED:  // the serving copy ended without letting go: it no longer serves
            owned_ = true;
            return true;
        case WAIT_TIMEOUT:
            return false;
        default:
            return true;  // a lock that cannot be waited on guards nothing; serving beats refusing
    }
}

void ServerInstance::Release() {
    if (!owned_) return;
    owned_ = false;
    ReleaseMutex(lock_.Get());
}

}  // namespace velmora::com
