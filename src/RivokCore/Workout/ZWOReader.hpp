#pragma once

// The ZWO reader, run by the workout import on ".zwo" and ".xml" files. It
// reads the step elements inside the document's `workout` element (names
// compared without regard to letter case) and the first `name` and
// `description` anywhere; everything else is ignored. Attribute numbers follow
// the import's number rule. The import tidies and checks what it gives.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "RivokCore/Workout/WorkoutImport.hpp"
#include "RivokPlatform/Bytes/Bytes.hpp"
#include "RivokPlatform/Xml/XmlReader.hpp"

namespace rivok {

class ZWOReader final : public XmlHandler {
 public:
  /// The most repetitions one IntervalsT unfolds into.
  static constexpr int mostRepeats = 100;

  /// Reads a whole document with a fresh reader. Nothing when the document is
  /// not well formed or has no `workout` element; a document too long to
  /// keep is still read to its end, so that it is judged well formed or not.
  static std::optional<WorkoutImport::Reading> read(ByteView bytes);

  void elementStart(std::string_view name, std::span<const XmlAttribute> attributes) override;
  void elementEnd(std::string_view name) override;
  void characters(std::string_view text) override;

 private:
  WorkoutImport::Reading reading_;
  bool sawWorkout_ = false;
  bool inWorkout_ = false;
  /// Character data since the last element boundary.
  std::string text_;
  /// The last set number handed out.
  int set_ = 0;
};

}  // namespace rivok
