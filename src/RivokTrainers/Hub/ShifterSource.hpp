#pragma once

#include <QObject>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace rivok {

/// A connected handlebar shifter's state: still connecting, sending, or
/// connected but sending nothing.
enum class ShifterLink : std::uint8_t { connecting, ready, quiet };

/// What the trainer hub needs of the shifter manager: starting the search for
/// the saved shifters, the connected shifters and their names, and the
/// closures through which shifts and notes come. Observed fields signal only
/// on real changes.
class ShifterSource : public QObject {
  Q_OBJECT
  Q_PROPERTY(std::map<std::string, rivok::ShifterLink> connected READ connected NOTIFY connectedChanged)
  Q_PROPERTY(std::map<std::string, std::string> names READ names NOTIFY namesChanged)

 public:
  using Link = ShifterLink;

  using QObject::QObject;

  /// Starts looking, over Bluetooth and the local network, for the saved
  /// shifters.
  virtual void activate() = 0;
  /// One entry per connected shifter, by its identifier.
  virtual std::map<std::string, Link> connected() const = 0;
  /// Display names by identifier; an identifier may be missing.
  virtual std::map<std::string, std::string> names() const = 0;

  std::function<void(int)> onShift;
  std::function<void(const std::string&)> onNote;

 signals:
  void connectedChanged();
  void namesChanged();
};

}  // namespace rivok
