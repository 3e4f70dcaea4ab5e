#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RivokCore/Physics/ErgStartGuard.hpp"
#include "RivokCore/Random/SeededRNG.hpp"
#include "RivokPlatform/Encoding/Uuid.hpp"
#include "RivokPlatform/Time/Scheduler.hpp"
#include "RivokTrainers/BikeData.hpp"
#include "RivokTrainers/Bluetooth/BLEManager.hpp"
#include "RivokTrainers/DemoTrainer.hpp"
#include "RivokTrainers/Hub/NetworkTrainerSource.hpp"
#include "RivokTrainers/Hub/PairingHints.hpp"
#include "RivokTrainers/Hub/ShifterSource.hpp"
#include "RivokTrainers/Hub/SilenceWatch.hpp"
#include "RivokTrainers/TrainerEnvironment.hpp"
#include "RivokTrainers/TrainerTypes.hpp"

namespace rivok {

/// The one front of the trainers and sensors that rides and screens see. It
/// owns the Bluetooth central, the network-trainer and shifter managers and
/// the demonstration bike; merges what they report into power, cadence and
/// heart rate; judges whether those are fresh; turns a ride's wishes (an ERG
/// target, a free ride, a grade, the trainer's own gears) into trainer
/// commands; and restarts a trainer that goes quiet while a ride drives it.
///
/// Everything runs on the owner's thread; time comes from the environment's
/// clock and the once-a-second watch runs on its scheduler. Observed fields
/// signal only on real changes.
class TrainerHub : public QObject {
  Q_OBJECT
  Q_PROPERTY(double power READ power NOTIFY powerChanged)
  Q_PROPERTY(double cadence READ cadence NOTIFY cadenceChanged)
  Q_PROPERTY(std::optional<double> lastHeartRate READ lastHeartRate NOTIFY lastHeartRateChanged)
  Q_PROPERTY(std::optional<int> targetWatts READ targetWatts NOTIFY targetWattsChanged)
  Q_PROPERTY(bool isFree READ isFree NOTIFY isFreeChanged)
  Q_PROPERTY(bool useDemo READ useDemo WRITE setUseDemo NOTIFY useDemoChanged)
  Q_PROPERTY(double riderWeightKg READ riderWeightKg WRITE setRiderWeightKg NOTIFY riderWeightKgChanged)
  Q_PROPERTY(std::optional<double> trainerQuietFor READ trainerQuietFor NOTIFY trainerQuietForChanged)
  Q_PROPERTY(bool powerFromMeter READ powerFromMeter NOTIFY powerFromMeterChanged)
  Q_PROPERTY(std::vector<rivok::PairingHint> pairingHints READ pairingHints NOTIFY pairingHintsChanged)

 public:
  /// The saved network trainer's name and the saved shifters.
  static constexpr const char* networkTrainerKey = "rivok.dcTrainer";
  static constexpr const char* shiftersKey = "rivok.shifters";
  /// Added to the rider's weight for the bike, kg.
  static constexpr double bikeMass = 8;

  /// Wires the parts together; touches no radio (see `start`).
  TrainerHub(TrainerEnvironment environment, BluetoothCentralFactory makeCentral,
             std::unique_ptr<NetworkTrainerSource> network, std::unique_ptr<ShifterSource> shifters,
             SeededRNG demoRandom, QObject* parent = nullptr);
  ~TrainerHub() override;

  BLEManager& ble() { return ble_; }
  const BLEManager& ble() const { return ble_; }
  NetworkTrainerSource& network() const { return *network_; }
  ShifterSource& shifters() const { return *shifters_; }
  DemoTrainer& demo() { return demo_; }

  // ---- figures ----
  /// The network trainer when one is chosen, else the Bluetooth central.
  TrainerSource& trainer();
  const TrainerSource& trainer() const;
  double power() const { return power_; }
  double cadence() const { return cadence_; }
  std::optional<double> lastHeartRate() const { return lastHeartRate_; }
  /// The latest heart rate while under 5 s old.
  std::optional<double> heartRate() const;
  /// Power arrived less than 3 s ago.
  bool isFresh() const;
  bool isConnected() const;
  bool ergReady() const;
  bool hasOwnGears() const;
  bool gearsAvailable() const { return ergReady() || hasOwnGears(); }
  std::string sourceName() const;
  std::optional<int> targetWatts() const { return targetWatts_; }
  std::optional<int> sentWatts() const { return sentWatts_; }
  /// When a target power was last sent, s on the hub's clock (0: never).
  double lastSentAt() const { return lastSentAt_; }
  std::optional<int> bikeGear() const { return bikeGear_; }
  bool onOwnGears() const { return onOwnGears_; }
  bool isFree() const { return isFree_; }
  std::optional<double> trainerQuietFor() const { return trainerQuietFor_; }
  bool powerFromMeter() const { return powerFromMeter_; }
  /// The ERG target is eased because the rider stopped.
  bool ergResting() const { return startGuard_.stopped; }
  const SilenceWatch& silence() const { return silence_; }
  /// What stands in the way of pairing, from the links' current state.
  std::vector<PairingHint> pairingHints() const;

  // ---- settings ----
  bool useDemo() const { return useDemo_; }
  void setUseDemo(bool on);
  double demoFTP() const { return demo_.ftp; }
  void setDemoFTP(double watts) { demo_.ftp = watts; }
  std::optional<double> demoTimeScale() const { return demo_.timeScale; }
  void setDemoTimeScale(std::optional<double> scale) { demo_.timeScale = scale; }
  void configureDemo(double power, bool followsTargets);
  double riderWeightKg() const { return riderWeightKg_; }
  /// Also sets both trainer controls' mass (weight and bike), even when the
  /// weight is unchanged.
  void setRiderWeightKg(double kilograms);
  /// A trainer with its own gears is driven by grades rather than told to
  /// ride them ("-rivok-wb-sim").
  bool ownGearsBySimulation() const { return ownGearsBySimulation_; }

  // ---- commands ----
  /// Starts the demonstration bike when chosen, makes the Bluetooth central
  /// when a device is saved (never otherwise), resumes a saved network
  /// trainer and saved shifters, and starts the once-a-second watch.
  void start();
  void setTarget(int watts);
  void setFree(int guide);
  void setGrade(double grade);
  void rideOwnGears(int gear);
  void setBikeGear(int gear);
  void endERG();
  void connectBluetooth(const Uuid& id);
  void connectNetwork(const NetworkTrainerDevice& device);

  // ---- set by the running ride ----
  std::function<void()> onSample;
  std::function<void(int)> onBikeTarget;
  std::function<void(int gear, bool fromShifter)> onBikeGear;
  std::function<void(int)> onBikeShift;

  /// The once-a-second step: the trainer's silence, then the strap's
  /// reconnect watch. Run by the watch `start` begins.
  void watchStep();

 signals:
  void powerChanged();
  void cadenceChanged();
  void lastHeartRateChanged();
  void targetWattsChanged();
  void isFreeChanged();
  void useDemoChanged();
  void riderWeightKgChanged();
  void trainerQuietForChanged();
  void powerFromMeterChanged();
  void pairingHintsChanged();

 private:
  double now() const { return environment_.clock.uptime(); }
  /// A ride commands the trainer.
  bool driving() const { return targetWatts_.has_value() || isFree_ || onOwnGears_; }
  void takeSample(const BikeData& data);
  void takeStrapHeartRate(double bpm);
  void takeMeterSample(const BikeData& data);
  void silenceCheck();
  void printErgLine(bool stopped, bool fresh, int target) const;
  void watchHintInputs();
  void refreshHints();

  void setPower(double value);
  void setCadence(double value);
  void setLastHeartRate(std::optional<double> value);
  void setTargetWatts(std::optional<int> value);
  void setIsFree(bool value);
  void setTrainerQuietFor(std::optional<double> value);
  void setPowerFromMeter(bool value);

  TrainerEnvironment environment_;
  BLEManager ble_;
  std::unique_ptr<NetworkTrainerSource> network_;
  std::unique_ptr<ShifterSource> shifters_;
  DemoTrainer demo_;
  bool ownGearsBySimulation_;
  bool ergLog_;

  double power_ = 0;
  double cadence_ = 0;
  std::optional<double> lastHeartRate_;
  std::optional<int> targetWatts_;
  double lastSample_ = 0;
  double lastStrapHR_ = 0;
  double lastHRAt_ = -1e9;
  double lastSentAt_ = 0;
  std::optional<int> sentWatts_;
  bool isFree_ = false;
  double lastFreeAt_ = 0;
  std::optional<int> bikeGear_;
  bool onOwnGears_ = false;
  std::optional<double> lastGrade_;
  double lastGradeAt_ = 0;
  bool useDemo_ = false;
  double riderWeightKg_ = 75;
  SilenceWatch silence_;
  std::optional<double> trainerQuietFor_;
  double lastTrainerPowerAt_ = -1e9;
  bool powerFromMeter_ = false;
  ErgStartGuard startGuard_;
  double cadenceSeenAt_ = -1e9;
  std::vector<PairingHint> shownHints_;
  // Last: cancelled before the fields its step reads go.
  ScopedTask watching_;
};

}  // namespace rivok
