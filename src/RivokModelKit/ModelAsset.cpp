#include "RivokModelKit/ModelAsset.hpp"

#include "RivokModelKit/ModelLibrary.hpp"
#include "RivokModelKit/ModelSink.hpp"

namespace rivok {

const std::map<std::string, std::string>& ModelAsset::slots() {
  static const std::map<std::string, std::string> table{
      {"shirt", "clothes"},
      {"shirt_b", "clothes-stripe"},
      {"arm_shirt", "clothes-sleeve"},
      {"trousers", "clothes-legs"},
      {"trousers_b", "clothes-shins"},
      {"shoes", "clothes-shoes"},
      {"skin", "skin"},
      {"face", "skin-face"},
      {"arm_skin", "skin-forearm"},
      {"arm_hand", "skin-hand"},
      {"hair", "hair"},
  };
  return table;
}

void ModelAsset::place(std::string_view name, bool far, MeshData& props, MeshData& glow, Float3 position,
                       float yaw, float scale, const std::map<std::string, Float3>& colours) {
  using Level = ModelLibrary::Level;
  const std::string key =
      name.find(':') != std::string_view::npos ? std::string(name) : "base:" + std::string(name);
  ModelLibrary::ModelRef model = far ? ModelLibrary::model(key, Level::far) : nullptr;
  if (!model) model = ModelLibrary::model(key, Level::near);
  if (!model) return;

  // Slots that map to another name first, then names used as they stand, so
  // a colour given for the material itself is the one kept.
  ModelLibrary::Tints tints;
  for (const auto& [slot, colour] : colours) {
    const auto mapped = slots().find(slot);
    if (mapped != slots().end() && mapped->second != slot) tints[mapped->second] = colour;
  }
  for (const auto& [slot, colour] : colours) {
    const auto mapped = slots().find(slot);
    if (mapped == slots().end() || mapped->second == slot) tints[slot] = colour;
  }

  ModelLibrary::Sink sink;
  model->add(sink, Float4x4::place(position, yaw, scale), tints, std::nullopt, {}, {}, false);
  props.append(sink.props);
  for (const MeshData* coded : {&sink.windows, &sink.water, &sink.falls, &sink.boards, &sink.screens}) {
    ModelLibrary::Sink::appendWithoutUVs(props, *coded);
  }
  glow.append(sink.glow);
  for (const auto& [textureKey, mesh] : sink.textured) {
    ModelLibrary::Sink::appendWithoutUVs(ModelLibrary::Sink::glows(textureKey) ? glow : props, mesh);
  }
}

}  // namespace rivok
