#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "RivokNet/Archive/ArchiveRun.hpp"
#include "RivokNet/Core/CryptoChecks.hpp"
#include "RivokNet/Core/DataHash.hpp"
#include "RivokNet/Core/Endpoint.hpp"
#include "RivokNet/Core/HostLookup.hpp"
#include "RivokNet/Core/Identity.hpp"
#include "RivokNet/Core/LinkKeys.hpp"
#include "RivokNet/Core/NodeRecords.hpp"
#include "RivokNet/Core/Packets.hpp"
#include "RivokNet/Core/RateTable.hpp"
#include "RivokNet/Core/TokenBucket.hpp"
#include "RivokNet/Core/UDPTransport.hpp"
#include "RivokNet/Discovery/LocalDiscovery.hpp"
#include "RivokNet/Discovery/MainlineDHT.hpp"
#include "RivokNet/Mesh/HelloLog.hpp"
#include "RivokNet/Mesh/MeshConfig.hpp"
#include "RivokNet/Mesh/RelayRecords.hpp"
#include "RivokNet/Store/ArchivePolicy.hpp"
#include "RivokNet/Store/GossipStore.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Concurrency/LockedBox.hpp"
#include "RivokPlatform/Time/Scheduler.hpp"

namespace rivok {

class SerialExecutor;
struct MeshNodeTestHooks;
struct MeshArchiveTestHooks;
struct MeshArchiveLinkTestHooks;
struct MeshArchiveUpkeepTestHooks;

/// One participant of the serverless peer network. Every field below is
/// touched only on the node's serial queue ("rivoknet.node"); the published
/// snapshot is the one thing read from other threads, under its lock.
///
/// Made with `create` and held by `shared_ptr`: handlers, timers and
/// background work hold the node weakly and do nothing once it is gone.
class MeshNode : public std::enable_shared_from_this<MeshNode> {
 public:
  using Seconds = std::function<double()>;
  /// 64 random bits a draw.
  using RandomSource = std::function<std::uint64_t()>;
  /// Runs blocking work (host name resolution) off the node's queue.
  using Background = std::function<void(Task)>;

  /// What a node knows of one other node, keyed by its 32-byte public key.
  struct Peer {
    /// A link key agreed but not yet in use.
    struct PendingLink {
      LinkSecret secret;
      Data exchange;
      std::uint32_t link = 0;
      Data mine;
    };

    Peer(Data key, std::string source, double firstSeen)
        : key(std::move(key)), source(std::move(source)), firstSeen(firstSeen) {}

    /// Linked, without a relay, at a known endpoint.
    bool isDirect() const { return linked && !relay && endpoint.has_value(); }

    Data key;
    std::optional<NodeCard> card;
    bool relays = false;
    std::vector<Endpoint> candidates;  // newest first
    std::optional<Endpoint> endpoint;
    std::vector<Data> via;  // at most four, most recent first
    std::optional<Data> relay;
    std::set<Data> failedRelays;
    std::optional<LinkSecret> secret;
    std::optional<Data> theirExchange;
    std::optional<LinkExchange> exchange;
    bool exchangeSent = false;
    std::optional<Data> secretMine;
    std::uint32_t theirLink = 0;
    std::optional<PendingLink> pending;
    std::uint32_t counter = 0;  // of the last frame sent; never reset
    ReplayWindow window;
    bool linked = false;
    double linkedAt = 0;
    bool wanted = false;
    std::int64_t attempts = 0;
    double nextTry = 0;
    bool introduced = false;
    double lastHeard = 0;
    double lastDirect = -1e9;
    double lastDirect6 = -1e9;
    double lastSent = 0;
    double lastUpgradeTry = 0;
    double lastRepair = 0;
    std::optional<double> rtt;
    std::optional<double> offset;
    std::uint8_t channel = 0;
    float position = 0;
    std::optional<Data> presence;
    double presenceAt = 0;
    std::uint32_t presenceCounter = 0;
    double lastPresenceSent = -1e9;
    std::string source;
    bool lan = false;
    double firstSeen = 0;
    std::optional<Data> learnedFrom;
    bool withholds = false;
    bool cardSent = false;
    double lastCardSent = -1e9;
    bool archives = false;
    bool ledgerClient = false;
    std::map<Data, double> reaches;
  };

  /// An endpoint greeted on trial.
  struct Probe {
    std::int64_t attempts = 0;
    double next = 0;
    std::string source;
    friend bool operator==(const Probe&, const Probe&) = default;
  };

  /// The greeting and misbehaviour defences; the counters show in the
  /// snapshot and discovery skips banned keys.
  struct Defences {
    struct HeldCookie {
      Data cookie;
      double at = 0;
    };
    struct Drops {
      std::int64_t count = 0;
      double since = 0;
    };
    struct Score {
      double points = 0;
      double at = 0;
    };

    /// Fresh tables and full budgets; two random cookie keys.
    Defences();

    RateTable<Endpoint> greetFromEndpoint{1, 6, 4096};
    RateTable<Endpoint> greetFromHost{20, 60, 4096};  // keyed by `Endpoint::site`
    RateTable<Data, DataHash> greetFromKey{1, 10, 4096};
    TokenBucket greetBudget{20, 40, 0};
    TokenBucket cookieBudget{200, 200, 0};
    double busyUntil = -1;
    Data cookieKey;
    Data oldCookieKey;
    double cookieKeyAt = 0;
    std::map<Endpoint, HeldCookie> cookiesHeld;
    std::map<Endpoint, double> cookieAnswered;
    std::map<Data, double> provisional;
    RateTable<Endpoint> greetTo{1, 5, 4096};
    TokenBucket greetOutBudget{60, 120, 0};
    RateTable<Data, DataHash> linkPackets{200, 400, 8192};
    RateTable<Data, DataHash> linkGossip{200, 400, 8192};
    RateTable<Data, DataHash> linkItems{40, 200, 8192};
    RateTable<Data, DataHash> relayedFrom{200, 400, 8192};
    RateTable<Data, DataHash> relayedVia{2000, 4000, 1024};
    RateTable<Data, DataHash> relayGreetings{1, 3, 8192};
    RateTable<Data, DataHash> relayReplies{200, 400, 8192};
    TokenBucket itemChecks{300, 600, 0};
    RateTable<Data, DataHash> writers{0.5, 40, 20000};
    std::map<Data, Drops> writerDrops;
    std::map<Data, double> muted;  // writer key → clock time its items count again
    std::map<Data, Score> scores;
    std::map<Data, double> banned;  // key → clock time the ban lasts until
    double lastTidy = 0;
    DefenceStats stats;
  };

  struct Counters {
    std::int64_t bytesIn = 0;
    std::int64_t bytesOut = 0;
    std::int64_t packetsIn = 0;
    std::int64_t packetsOut = 0;
    std::int64_t relayed = 0;  // carried for others; never reset
  };

  struct Rates {
    std::int64_t bytesIn = 0;
    std::int64_t bytesOut = 0;
    std::int64_t packetsIn = 0;
    std::int64_t packetsOut = 0;
  };

  /// Where the node gets its transport, queue and name resolution.
  class Options {
   public:
    /// None: a UDP socket bound to `MeshConfig::port`.
    std::shared_ptr<PacketTransport> transport;
    /// None: a new threaded queue "rivoknet.node".
    std::shared_ptr<SerialExecutor> queue;
    /// Resolves seed and router host names (off the queue).
    HostLookup lookup;
    /// None: a detached thread per job.
    Background background;

    // Local-network discovery
    /// Where `useLAN` browses and announces; empty factories use Avahi.
    LocalDiscovery::Backends localDiscovery;

   private:
    friend class MeshNode;
    friend struct MeshNodeTestHooks;
    // The secure source; only test hooks seed it, so a simulation repeats.
    RandomSource random;
  };

  /// Throws NetError only when it must open its own UDP socket and can't.
  static std::shared_ptr<MeshNode> create(Identity identity, NodeCard card, MeshConfig config, Seconds clock,
                                          Seconds wall, Options options = Options());
  ~MeshNode();
  MeshNode(const MeshNode&) = delete;
  MeshNode& operator=(const MeshNode&) = delete;

  // Owner's operations. The ones that change state hop onto the queue and
  // return at once; their bodies run in call order.

  /// Starts the node on its queue; a running node stays as it is.
  void start();
  /// Stops the node and waits for it; never call it on the node's queue
  /// from another node's work that this one waits for.
  void stop();
  /// One housekeeping cycle now; for nodes made without `autoTick`, called
  /// on the node's queue.
  void tick();
  /// The last published snapshot; from any thread.
  MeshSnapshot snapshot() const;
  std::uint16_t port() const;

  void updateCard(NodeCard card);
  /// A channel counts only with a presence payload; none clears it.
  void setLocal(std::uint8_t channel, float position, std::optional<Data> presence);
  void publish(std::uint8_t topic, Data body, GossipItem::Scope scope, std::optional<Data> to);
  /// A signed item packet made elsewhere (a bot's identity, say).
  void publish(Data signedPacket);
  void forward(Data packet, std::optional<Data> to, std::uint8_t hops);
  /// Bytes per second granted to relaying; a negative budget is 0.
  void setRelayBudget(std::int64_t bytesPerSecond);
  /// Greets the endpoints as seeds.
  void connect(std::vector<Endpoint> endpoints);

  const Identity& identity() const { return identity_; }
  const MeshConfig& config() const { return config_; }
  SerialExecutor& queue() const { return *queue_; }

  /// Called on the node's queue inside the step that raises them; set them
  /// before `start()`.
  std::function<void(const MeshEvent&)> onEvent;
  std::function<void(const NetCache&)> onCache;
  std::function<void(const ArchiveEvent&)> onArchive;

  // Archive service: the owner's side (MeshArchiveRecords.cpp).

  /// The 16 bytes of the slot of a writer's record about a subject.
  static Data slot(ByteView writer, std::uint8_t topic, ByteView subject);
  /// Seals `item` as this node's archive record and queues it for the
  /// archive; none when the archive does not take it. From any thread.
  std::optional<Data> record(const GossipItem& item);
  /// Queues a record this node signed elsewhere; false when it is refused.
  /// From any thread.
  bool keep(const Data& signedRecord);
  /// Asks for the records of these 16-byte slots; other items are ignored.
  void fetch(const std::vector<Data>& slots);
  /// Every held record's slot and version, on the node's queue.
  void archivedEntries(std::function<void(std::vector<ArchiveStore::Entry>)> done);
  /// Every held record's bytes, on the node's queue.
  void archivedRecords(std::function<void(std::vector<Data>)> done);
  /// The archive figures of the last published snapshot. From any thread.
  ArchiveStatus archiveStatus() const;

  /// The signed item packet of `item`, or nothing when signing failed: the
  /// caller then has nothing to send, never an unsigned packet.
  static std::optional<Data> sign(const GossipItem& item, const Identity& identity, std::uint64_t time,
                                  CryptoChecks checks = CryptoChecks::enforced);

 private:
  friend struct MeshNodeTestHooks;

  MeshNode(Identity identity, NodeCard card, MeshConfig config, Seconds clock, Seconds wall, Options options);

  // Lifecycle and tick (MeshNode.cpp).
  void startBody();
  void stopBody();
  void tickBody();
  void networkChanged();
  void publishSnapshot(double now);
  MeshSnapshot buildSnapshot(double now);
  NetHealth health(double now) const;
  bool offersRelays() const;
  NATKind natKind() const;
  /// Posts `body` to the queue, to run only while the node exists.
  void hop(std::function<void(MeshNode&)> body);

  // Intake and sending (MeshIntake.cpp).
  /// Where intake handed a datagram; test hooks watch it.
  enum class IntakeRoute { dht, cookie, linkFrame, greeting };
  void onDatagram(const Data& bytes, const Endpoint& from);
  void handleWire(ByteView bytes, const Endpoint& from, const std::optional<Data>& relayKey);
  bool sendLink(Wire::LinkKind kind, ByteView payload, const Data& to);
  bool deliver(const Data& frame, const Peer& peer);
  bool transmit(ByteView bytes, const Endpoint& to);
  std::vector<Peer*> activePeers();
  std::uint64_t wallMillis() const;
  static bool isNonPresenceFrame(ByteView bytes);

  // Bootstrap and own addresses (MeshBootstrap.cpp).
  struct Resolved {
    std::vector<Endpoint> seeds;
    std::vector<Endpoint> routers;
  };
  void startDiscovery();
  void resolveHosts(bool seedsToo);
  static Resolved resolveHostTexts(const HostLookup& lookup, const std::vector<std::string>& seedHosts,
                                   const std::vector<std::string>& routerHosts, bool useDHT);
  void setUpDHT();
  std::unique_ptr<MainlineDHT> makeDHT(Endpoint::Family family);
  void connectBody(const std::vector<Endpoint>& endpoints, const std::string& source);
  void noteSelfSeen(const Endpoint& endpoint, const Data& reporter);
  std::vector<Endpoint> publicEndpoints() const;
  const std::vector<Endpoint>& localEndpoints();
  bool isOwnEndpoint(const Endpoint& endpoint);
  std::vector<Endpoint> advertisedAddresses();
  std::string localServiceName();
  std::uint64_t randomBelow(std::uint64_t bound);

  // Link handshake (MeshHandshake.cpp).
  std::optional<Data> makeHello(bool padded, const std::optional<Data>& cookie,
                                const std::optional<LinkExchange>& exchange, bool profile);
  Handshake ownHandshake(const LinkExchange& exchange, bool withheld);
  LinkExchange exchangeKey(const Data& key);
  LinkExchange freshExchange();
  /// Puts `key` at the front of `keys`, at most four kept.
  static void noteRecentKey(const Data& key, std::vector<Data>& keys);
  bool sendsProfile(const Data& key, bool force) const;
  std::optional<LinkSecret> linkSecret(const Peer& peer, const Data& theirExchange,
                                       const LinkExchange& mine) const;
  void learnCard(const Handshake& handshake, Peer& peer) const;
  std::string freshSource(const Endpoint& from, const std::optional<Data>& relayKey, bool hello) const;
  bool observerLimitReached() const;
  float ringDistance(float a, float b, std::uint8_t channel) const;
  bool isNear(const Peer& peer) const;
  std::uint32_t ownLinkID(const Data& key) const;
  std::uint32_t theirLinkID(std::uint32_t salt, const Data& key) const;
  void handleHello(const Wire::Signed& packet, const Handshake& handshake, const Endpoint& from,
                   const std::optional<Data>& relayKey);
  void handleWelcome(const Wire::Signed& packet, const Handshake& handshake, const Endpoint& from,
                     const std::optional<Data>& relayKey);

  // Greetings (MeshGreetings.cpp).
  void sendHello(const Data& to);
  bool greet(const Endpoint& endpoint, const std::optional<Data>& key);
  void sendCard(const Data& to, bool force);
  void noteHelloSent(const Data& hello, const std::optional<Endpoint>& to, const LinkExchange& exchange,
                     const std::optional<Data>& key, bool profile);
  void mergeEndpoints(const std::vector<Endpoint>& endpoints, Peer& peer, bool allowPrivate);
  void pruneHellos(double now);

  // Link frames and keep-alive (MeshLinkFrames.cpp).
  void handleLinkFrame(const Wire::LinkFrame& frame, const Endpoint& from,
                       const std::optional<Data>& relayKey);
  void dispatchFrame(const Wire::LinkFrame& frame, const Data& key, const Endpoint& from,
                     const std::optional<Data>& relayKey);
  void noteDirect(const Endpoint& from, Peer& peer, double now);
  void handlePong(const Data& key, std::uint64_t sent, std::uint64_t theirs);
  void sendPing(const Data& to);
  void dropLink(const Data& key, bool wanted);

  // Link upkeep (MeshUpkeep.cpp).
  void runProbes(double now);
  void manageLinks(double now);
  double linkValue(const Peer& peer, double now) const;
  void keepLinks(double now);
  bool isReachable(const Endpoint& endpoint) const;
  std::vector<Data> directIntroducers(const Peer& peer) const;

  // Greeting defences and misbehaviour (MeshDefences.cpp).
  bool admitGreeting(const Wire::Signed& packet, const Handshake& handshake, const Endpoint& from,
                     const std::optional<Data>& relayKey, std::size_t length);
  void handleCookie(const Data& bytes, const Endpoint& from);
  static Data cookie(const Endpoint& endpoint, const Data& sender, const Data& key);
  std::size_t welcomeSize(std::uint64_t echo, const Endpoint& seen, bool known);
  bool greetingAllowed(const Endpoint& endpoint, bool force);
  std::optional<Data> heldCookie(const Endpoint& endpoint) const;
  void noteProvisional(const Data& key);
  void dropProvisional(const Data& key);
  bool admitLinkFrame(const Data& key, Wire::LinkKind kind, ByteView payload, double now);
  void strike(const Data& key, double points, double now);
  void writerOverBudget(const Data& writer, std::uint64_t time, double now);
  void resetDefenceBudgets();
  void tidyDefences(double now);
  Data randomKey();

  // Presence (MeshPresence.cpp).
  /// Seconds between presence frames to the peer; none when it gets none.
  std::optional<double> presenceInterval(const Peer& peer) const;
  void handlePresence(ByteView payload, std::uint32_t counter, const Data& from);

  // Gossip (MeshGossip.cpp) and its reconciliation (MeshReconcile.cpp).
  /// An item's own scope narrowed by its topic's rule.
  struct ItemScope {
    bool everywhere = false;
    bool durable = false;
  };
  ItemScope effectiveScope(const GossipItem& item) const;
  bool bodyTooLong(const GossipItem& item) const;
  /// False when the store saw the id before.
  bool offerToStore(const Data& id, const Data& packet, const GossipItem& item, std::uint64_t time,
                    const Data& writer);
  void acceptGossip(ByteView payload, const Data& from);
  void spread(const Data& packet, const GossipItem& item, std::uint8_t hops, const std::optional<Data>& from,
              const Data& writer);
  void answerSummary(ByteView payload, const Data& from);
  void handleIDs(ByteView payload, const Data& from);
  void handleWant(ByteView payload, const Data& from);
  void sendStoredItem(const Data& id, const Data& to);

  // Seams filled by the link handshake, defences, gossip, presence, relays,
  // peer exchange and the archive; until then each does nothing
  // (MeshSeams.cpp).
  std::optional<Data> chooseRelay(const Data& key, const std::vector<Data>& among);
  bool admitsRelayedLink(const Data& key, const std::vector<Data>& relayed) const;
  void abandonRelay(const Data& key, const Data& relay);
  void sendPeers(const Data& to);
  void rebuildLearned();
  void handleFrameKind(Wire::LinkKind kind, const Wire::LinkFrame& frame, const Data& key,
                       const Endpoint& from, const std::optional<Data>& relayKey);
  void sendPresence(double now);
  void publishItem(const GossipItem& item);
  void publishSigned(const Data& packet);
  void forwardItem(const Data& packet, const std::optional<Data>& to, std::uint8_t hops);
  void sendSummaries();
  void discoveryTick(double now);
  void exchangePeers(double now);
  void askForPeers(double now);
  void startLocalDiscovery();
  void readvertiseLocalDiscovery();
  void stopLocalDiscovery();
  void updateCache(double now);
  void relayUpkeep(double now);
  bool sendViaRelay(const Data& frame, const Data& to, const Data& via);
  void forgetLeases();
  void fillSeatStats(RelayStats& stats) const;
  bool leasesLeaveNoRelayFree(double now) const;
  void openArchive();
  void closeArchive();
  void archiveUpkeep(double now);
  ArchiveStatus archiveStatusSnapshot() const;
  /// An accepted item, for an archive server that keeps its topic.
  void archiveItem(const Data& packet, const GossipItem& item, const Data& from);

  // Peer exchange and lookups (MeshPeerExchange.cpp, MeshIntroductions.cpp,
  // MeshLookups.cpp, MeshCache.cpp); the tick, `sendPeers` and
  // `rebuildLearned` above are declared with the seams.
  friend struct MeshDiscoveryTestHooks;
  /// What others are told of `peer`: at most three addresses, none when it
  /// has nothing worth giving.
  static std::optional<PeerEntry> peerEntry(const Peer& peer);
  /// The direct, non-observer active peers offered to `recipient`, nearest
  /// on its channel first; at most `limit` before those without an entry go.
  std::vector<PeerEntry> peerEntries(const Data& recipient, std::size_t limit);
  void sendEntries(Wire::LinkKind kind, std::span<const PeerEntry> entries, const Data& to);
  void answerGetPeers(const Data& from);
  void handlePeers(ByteView payload, const Data& from);
  /// The record of `key`, made for a teacher's word when the learning limits
  /// allow; none when they do not.
  Peer* learnPeer(const Data& key, const Data& teacher, const std::string& source, double now);
  bool isBanned(const Data& key, double now) const;
  void handleIntroduce(const Data& from, ByteView payload);
  void handleIntroduced(ByteView payload, const Data& from);
  static Data networkInfoHash(const std::string& network);
  static Data channelInfoHash(const std::string& network, std::uint8_t channel);
  void startLookups(MainlineDHT& dht, double now, std::int64_t active, std::int64_t sameChannel);

  const Identity identity_;
  const MeshConfig config_;
  const std::shared_ptr<SerialExecutor> queue_;
  const std::shared_ptr<PacketTransport> transport_;
  const Seconds clock_;
  const Seconds wall_;
  const HostLookup lookup_;
  const Background background_;
  RandomSource random_;
  const CryptoChecks checks_;
  std::optional<LinkExchange> exchange_;  // set once in the initialiser
  std::uint32_t linkSalt_ = 0;

  NodeCard card_;
  bool running_ = false;
  double startedAt_ = 0;
  TaskHandle timer_;
  std::map<Data, Peer> peers_;
  std::unordered_map<std::uint32_t, Data> linkIndex_;
  std::map<Endpoint, Probe> probes_;
  double lastWanted_ = 0;
  struct Learned {
    std::int64_t total = 0;
    std::map<Data, std::int64_t> by;
  };
  Learned learned_;
  std::unique_ptr<MainlineDHT> dht4_;
  std::unique_ptr<MainlineDHT> dht6_;
  std::vector<Endpoint> routers_;
  std::map<Data, double> lastLookup_;
  double lastPEX_ = 0;
  double lastCrawl_ = 0;
  std::int64_t crawlIndex_ = 0;
  double lastCache_ = 0;
  std::uint8_t channel_ = 0;
  float position_ = 0;
  std::optional<Data> presence_;
  GossipStore store_;
  double lastReconcile_ = 0;
  double lastPrune_ = 0;
  std::int64_t relayBudget_ = 0;
  RelayStats relayStats_;
  std::map<Data, double> lastRefusalSent_;
  double lastRelayAt_ = -1e9;
  double lastRelayUpkeep_ = 0;
  std::set<Data> nearRelayed_;
  Defences defences_;
  HelloLog hellos_;
  bool actAsVersion09_ = false;  // test hooks only
  std::map<Endpoint, std::set<Data>> selfSeen_;
  std::unordered_map<Endpoint, double> sentTo_;
  std::optional<double> unsolicitedAt_;
  bool everHeard_ = false;
  struct LocalCache {
    double at = -1e9;
    std::vector<Endpoint> endpoints;
  };
  LocalCache localCache_;

  // Local-network discovery
  LocalDiscovery::Backends localBackends_;
  std::unique_ptr<LocalDiscovery> lan_;  // while running with `useLAN`

  Counters counters_;
  Rates rates_;
  double lastStats_ = 0;
  double lastSnapshot_ = 0;
  std::function<void(IntakeRoute)> routeWatch_;  // test hooks only
  mutable LockedBox<MeshSnapshot> snapshotBox_;

  // Relays: the seats this node lends (MeshRelaySeats.cpp) and the leases it
  // holds on other relays (MeshRelayLeases.cpp).
  void handleRelayFrame(Wire::LinkKind kind, ByteView payload, const Data& key, const Endpoint& from,
                        const std::optional<Data>& relayKey);
  std::int64_t seatCapacity() const;
  void handleRelayRequest(const Data& from);
  void handleRelay(ByteView payload, const Data& from, const std::optional<Data>& via);
  void handleRelayed(ByteView payload, const Data& from, const Endpoint& endpoint,
                     const std::optional<Data>& via);
  void sendRelayFailed(std::uint8_t reason, const Data& target, const Data& to);
  void seatUpkeep(double now);
  void askRelay(const Data& relay, double now);
  void handleRelayGrant(ByteView payload, const Data& from);
  void handleRelayDenied(const Data& from);
  void handleRelayFailed(ByteView payload, const Data& from);
  bool isBetterRelay(const Data& a, const Data& b) const;
  std::map<Data, RelaySeat> seats_;
  std::map<Data, RelayLease> leases_;

  // Archive link traffic (MeshArchiveLinks.cpp): the seven archive kinds
  // once a frame's code and counter have passed, and the send functions the
  // upkeep and the pull sync share.
  friend struct MeshArchiveLinkTestHooks;
  void handleLedgerFrame(Wire::LinkKind kind, ByteView payload, const Data& from);
  /// False when the peer is unknown, not linked or has no archive role.
  bool sendArchive(Wire::LinkKind kind, ByteView payload, const Data& to);
  void sendBusy(Wire::LinkKind answering, const Data& to, double seconds);
  bool isArchiveBusy(const Data& peer, Wire::LinkKind kind, double now) const;
  /// Marks the slots awaited from `to` whether or not the want goes.
  void sendWant(const std::vector<ArchiveSlot>& slots, const Data& to, double now);
  bool mayServe(const Data& peer, double now);
  void offerEntries(const std::vector<ArchiveStore::Entry>& entries, const Data& to);
  /// Slots queued in `waiting` and the seconds until all are asked for.
  std::pair<std::int64_t, double> waitingEstimate() const;
  void takeOffer(const std::vector<ArchiveStore::Entry>& entries, const Data& from);
  void takeHeldOffer(const std::vector<ArchiveStore::Entry>& entries, const Data& from);
  void serveWant(const std::vector<ArchiveSlot>& slots, const Data& from, double now);
  void queueWanted(const std::vector<ArchiveSlot>& slots, const Data& from);
  void takeRecords(const std::vector<Data>& records, const Data& from, double now);
  void refuseUnreadable(const Data& raw, const Data& from, double now);
  void takeAck(const std::vector<Data>& ids, const Data& from);
  void takeBusy(std::uint8_t kind, std::uint16_t seconds, const Data& from, double now);
  void backOffSession(const Data& peer, double until);
  bool isArchivePeer(const Data& key) const;
  // Pull sync between servers (MeshArchiveSync.cpp).
  void answerDigests(std::uint8_t level, std::uint16_t node, const Data& from, double now);
  void answerEntries(std::uint16_t leaf, const ArchiveSlot& cursor, const Data& from, double now);
  /// The pull step, on every tick of a server.
  void syncRound(double now);
  void takeDigests(std::uint8_t level, std::uint16_t node, const std::vector<ArchiveStore::Digest>& digests,
                   const Data& from, double now);
  void takeEntries(std::uint16_t leaf, const ArchiveSlot& cursor, bool more,
                   const std::vector<ArchiveStore::Entry>& entries, const Data& from, double now);
  bool isLinkedArchivePeer(const Data& key) const;

  // Archive upkeep (MeshArchiveUpkeep.cpp): the archive's share of every
  // tick, steps in the order the round runs them.
  friend struct MeshArchiveUpkeepTestHooks;
  void clientRound(double now);
  /// A client's next offer to `server`: held slots it neither took nor was
  /// offered lately, least recently offered and oldest first.
  std::vector<ArchiveSlot> offerList(const Data& server,
                                     const std::unordered_map<ArchiveSlot, double>& offered, double now,
                                     double wall) const;
  void pumpSessions(double now);
  void drainWaiting(double now);
  void inventoryRound(double now);
  void retryFetches(double now);
  void tidyArchive(double now);

  // Archive service (MeshArchive.cpp). The run belongs to the queue; before
  // the first start it only collects the node's own records in `early`.
  friend struct MeshArchiveTestHooks;
  void saveDeliveries();
  void compactIfDue();
  void trimOutbox();
  /// Linked peers that announce themselves as archive servers, by key.
  std::vector<Data> archivePeers() const;
  /// Brings every session's next offer forward after a new own record.
  void nudgeSessions();
  void archiveOwn(const Data& raw);
  /// A record that arrived as gossip, on a server; `from` is the peer.
  void archiveRecord(const Data& raw, const std::optional<Data>& from);
  void noteFresh(const ArchiveSlot& slot, std::uint64_t version, const std::optional<Data>& from);
  /// A uniform draw from the node's random source.
  double randomIn(SecondsRange range);
  std::unique_ptr<ArchiveRun> archive_ = std::make_unique<ArchiveRun>(std::nullopt, false, 0.0);
};

}  // namespace rivok
