#include "RivokWorld/Scene/SceneFeed.hpp"

#include "RivokPlatform/Storage/DefaultsStore.hpp"

namespace rivok {

bool SceneFeed::recordWorldBuilt(DefaultsStore& store) {
  return store.setBoolean(firstWorldKey, true);
}

bool SceneFeed::worldBuiltBefore(const DefaultsStore& store) {
  return store.boolean(firstWorldKey).value_or(false);
}

std::optional<ScreenLive> SceneFeed::sceneLive() const {
  return std::nullopt;
}

void SceneFeed::sceneMusic(std::optional<ThemeMusic>) {}

std::optional<RouteDressing::Race> SceneFeed::sceneRace() const {
  return std::nullopt;
}

RiderLook SceneFeed::youLook() const {
  return RiderLook(kit());
}

void SceneFeed::sceneWorldBuilt() {}

bool SceneFeed::sceneMarksStages() const {
  return false;
}

std::optional<SceneGantry> SceneFeed::sceneGantry() const {
  return std::nullopt;
}

}  // namespace rivok
