// Base classes of the window layer: objects, owned components, events and
// the library's error type.
#pragma once
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

class TObject {
 public:
  virtual ~TObject() = default;
};

// An event handler: takes the object that sent it, returns nothing.
using TNotifyEvent = std::function<void(TObject* Sender)>;

// Errors raised by the library's operations; the handlers of a form let them
// reach the standard error report.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& Msg) : std::runtime_error(Msg) {}
  std::string Message() const { return what(); }
};

class EFOpenError : public Exception {
 public:
  using Exception::Exception;
};

class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};

// A component is destroyed by its owner, together with everything it owns,
// the last created first.
class TComponent : public TObject {
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

 private:
  TComponent* owner_;
  std::vector<TComponent*> components_;
};
