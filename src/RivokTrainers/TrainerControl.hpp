#pragma once

#include <QObject>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Time/Scheduler.hpp"
#include "RivokTrainers/BikeData.hpp"
#include "RivokTrainers/BluetoothUUID.hpp"
#include "RivokTrainers/TrainerDrivers.hpp"
#include "RivokTrainers/TrainerTypes.hpp"

namespace rivok {

class MakerControl;
struct MakerControlType;

/// Commands one smart trainer: takes control of its Fitness Machine Control
/// Point (or, without one, adopts the maker's own control), sends ERG
/// targets, simulation grades and resets one command at a time, and reads
/// what the trainer says back. All time comes from the link (`now`, `sleep`),
/// so a test link runs it in virtual time.
///
/// Observed figures are Qt properties whose change signals fire only when the
/// value really changed, and only once the call that changed them is done:
/// an observer that calls back in (a hub that sends a target as soon as
/// control is granted) finds the control in a settled state, and a value that
/// moves and returns within one call is no change. Callbacks between
/// components (`onBikeData`, `onBikeTargetChanged`, `onNote`) are plain
/// closures set by the owner. Everything runs on the owner's (main) thread.
class TrainerControl : public QObject {
  Q_OBJECT
  Q_PROPERTY(rivok::TrainerControlState control READ control NOTIFY controlChanged)
  Q_PROPERTY(bool ergReady READ ergReady NOTIFY ergReadyChanged)
  Q_PROPERTY(bool hasFTMS READ hasFTMS NOTIFY hasFTMSChanged)
  Q_PROPERTY(std::optional<rivok::PowerRange> powerRange READ powerRange NOTIFY powerRangeChanged)
  Q_PROPERTY(std::optional<int> lastSentTarget READ lastSentTarget NOTIFY lastSentTargetChanged)
  Q_PROPERTY(bool simulationUnsupported READ simulationUnsupported NOTIFY simulationUnsupportedChanged)
  Q_PROPERTY(std::optional<std::string> makerName READ makerName NOTIFY makerNameChanged)
  Q_PROPERTY(double mass READ mass WRITE setMass NOTIFY massChanged)
  Q_PROPERTY(bool hasOwnGears READ hasOwnGears NOTIFY hasOwnGearsChanged)

 public:
  using Control = TrainerControlState;

  /// The driver and maker-control kinds this control searches, in order.
  struct Catalogue {
    std::vector<const TrainerDriverType*> drivers;
    std::vector<const MakerControlType*> makers;
    /// `TrainerDrivers::all()` and `MakerControls::all()`.
    static Catalogue standard();
  };

  /// How long a control-point command may wait for its answer, unless the
  /// link needs longer (`TrainerLink::replyBudget`).
  static constexpr double kReplyTimeout = 2.5;

  explicit TrainerControl(TrainerLink& link, QObject* parent = nullptr);
  TrainerControl(TrainerLink& link, Catalogue catalogue, QObject* parent = nullptr);
  ~TrainerControl() override;

  // Observed figures.
  const Control& control() const { return control_; }
  bool ergReady() const { return control_.is(Control::Kind::granted); }
  bool hasFTMS() const { return hasFTMS_; }
  const std::optional<PowerRange>& powerRange() const { return powerRange_; }
  std::optional<int> lastSentTarget() const { return lastSentTarget_; }
  bool simulationUnsupported() const { return simulationUnsupported_; }
  const std::optional<std::string>& makerName() const { return makerName_; }
  double mass() const { return mass_; }
  /// Total mass of rider and bike, kg, handed to the maker control in use
  /// (also when unchanged). A mass that is not finite is refused.
  void setMass(double kilograms);
  bool hasOwnGears() const;

  // Readable state.
  TrainerDriver* driver() const { return driver_; }
  MakerControl* maker() const { return maker_.get(); }
  std::optional<int> desiredTarget() const { return desiredTarget_; }
  std::optional<double> desiredGrade() const { return desiredGrade_; }
  bool ridingOwnGears() const { return ridingOwnGears_; }
  std::optional<int> ownGear() const { return ownGear_; }
  bool ownGearsWhileAway() const { return ownGearsWhileAway_; }
  TrainerLink& link() const { return link_; }

  // Commands from the ride.
  void setTargetPower(int watts);
  /// True when the grade was taken. A grade that is not finite is refused.
  bool setSimulation(double grade);
  void releaseControl();
  void rideOwnGears(int gear);
  void setOwnGear(int gear);

  // Events from the link's owner, in the order a connection produces them.
  /// The connection ended; `forgetting` when the trainer is given up.
  void reset(bool forgetting);
  void servicesFound(const std::vector<BluetoothUUID>& services);
  void serviceFound(const BluetoothUUID& service);
  void found(const BluetoothUUID& characteristic);
  /// Whether the owner should switch notifications of this characteristic on.
  bool driverNotifies(const BluetoothUUID& characteristic) const;
  void notifying(const BluetoothUUID& characteristic);
  void controlPointNotifying();
  void received(ByteView value, const BluetoothUUID& from);
  /// A control-point write failed. `tag` is the one the control gave that
  /// write; a failure of any write but the one in flight (a late failure of
  /// a command already given up on) is noted and changes nothing else.
  void controlPointWriteFailed(const std::string& reason, WriteTag tag);

  // Callbacks out.
  std::function<void(const BikeData&)> onBikeData;
  std::function<void(int)> onBikeTargetChanged;
  std::function<void(const std::string&)> onNote;

 signals:
  void controlChanged();
  void ergReadyChanged();
  void hasFTMSChanged();
  void powerRangeChanged();
  void lastSentTargetChanged();
  void simulationUnsupportedChanged();
  void makerNameChanged();
  void massChanged();
  void hasOwnGearsChanged();

 private:
  friend class ChangeBatch;

  struct Command {
    Data bytes;
    WriteTag tag = kUntaggedWrite;
  };
  struct RecentTarget {
    int watts = 0;
    double at = 0;
  };

  void requestControl();
  void sendNext();
  void noReply(WriteTag tag);
  void handleResponse(std::uint8_t requestOpCode, std::uint8_t result);
  void handleStatus(const FTMS::Status& status);
  void sendTargetPower(int watts);
  void adoptMaker(const MakerControlType& type);
  void removeQueued(std::initializer_list<std::uint8_t> opCodes);
  bool queueHas(std::uint8_t opCode) const;
  void note(std::string text);

  void setControl(Control value);
  void setHasFTMS(bool value);
  void setPowerRange(std::optional<PowerRange> value);
  void setLastSentTarget(std::optional<int> value);
  void setSimulationUnsupported(bool value);
  void setMakerName(std::optional<std::string> value);
  // The observed figures as a whole, to tell what a call changed.
  struct Observed {
    Control control;
    bool ergReady = false;
    bool hasFTMS = false;
    std::optional<PowerRange> powerRange;
    std::optional<int> lastSentTarget;
    bool simulationUnsupported = false;
    std::optional<std::string> makerName;
    double mass = 0;
    bool hasOwnGears = false;
  };
  Observed observed() const;
  /// Emits the change signal of every figure that differs from `before`.
  void emitChanges(const Observed& before);

  TrainerLink& link_;
  Catalogue catalogue_;

  Control control_;
  bool hasFTMS_ = false;
  std::optional<PowerRange> powerRange_;
  std::optional<int> lastSentTarget_;
  bool simulationUnsupported_ = false;
  TrainerDriver* driver_ = nullptr;
  const TrainerDriverType* driverType_ = nullptr;
  std::unique_ptr<MakerControl> maker_;
  const MakerControlType* makerType_ = nullptr;
  std::optional<std::string> makerName_;
  double mass_ = 83.0;

  std::map<const TrainerDriverType*, std::unique_ptr<TrainerDriver>> drivers_;
  bool hasControlPoint_ = false;
  bool hasFTMSService_ = false;
  double lastMainPowerAt_ = 0;
  std::deque<Command> queue_;
  std::optional<Command> inFlight_;
  ScopedTask watchdog_;
  WriteTag nextTag_ = 1;
  std::optional<int> desiredTarget_;
  std::optional<double> desiredGrade_;
  int controlAttempts_ = 0;
  double lastControlRequestAt_ = -1e9;
  std::vector<RecentTarget> recentTargets_;
  FTMS::CrankState crank_;
  bool ridingOwnGears_ = false;
  std::optional<int> ownGear_;
  bool ownGearsWhileAway_ = false;
  int batchDepth_ = 0;
  Observed batchStart_;
};

}  // namespace rivok
