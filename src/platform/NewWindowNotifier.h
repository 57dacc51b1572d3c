#pragma once
// Port: word of top-level windows as they are created. Notices arrive on the owner's thread through its
// message loop, some time after the creation: the window may have gone, or changed, by then.
#include <functional>
#include <memory>

#include "platform/WindowSystem.h"

namespace velmora {

class NewWindowNotifier {
  public:
    using CreatedHandler = std::function<void(WindowHandle window)>;

    virtual ~NewWindowNotifier() = default;  // releasing the object ends its listening
    virtual void SetCreatedHandler(CreatedHandler handler) = 0;
    // Starts listening; false when the system cannot tell of new windows (nothing is heard then).
    virtual bool Listen() = 0;
    // No further Created after it returns.
    virtual void StopListening() = 0;
};

class NewWindowNotifierFactory {
  public:
    virtual ~NewWindowNotifierFactory() = default;
    virtual std::unique_ptr<NewWindowNotifier> CreateNotifier() = 0;
};

}  // namespace velmora
