#pragma once

// Primitive shapes: geometries built from a few sizes and segment counts.
// Their sizes can be read back (the merged rider refits primitive meshes
// against them) and changed (a name tag's plane follows its picture); the
// mesh is built again on first use after a change. Every mesh spans exactly
// its sizes: a 1 × 2 × 3 box runs from −0.5 to 0.5, −1 to 1 and −1.5 to 1.5.
//
// Each shape is centred on its node's origin; planes face +z; round shapes
// stand along y. Element layouts follow the usual convention so that several
// materials can dress one shape: a box has six elements (front +z, right +x,
// back −z, left −x, top +y, bottom −y), a cylinder three (side, top, bottom),
// a cone three (side, top, bottom; a pointed cone's top is empty), a tube four
// (outer, inner, top, bottom); the others one.

#include <memory>

#include "RivokScene/Geometry.hpp"

namespace rivok::scene {

class BoxGeometry : public Geometry {
 public:
  static std::shared_ptr<BoxGeometry> make(float width = 1, float height = 1, float length = 1,
                                           float chamferRadius = 0);
  std::shared_ptr<Geometry> copy() const override;

  float width() const;
  void setWidth(float width);
  float height() const;
  void setHeight(float height);
  float length() const;
  void setLength(float length);
  /// Rounds the edges; held to half the smallest side.
  float chamferRadius() const;
  void setChamferRadius(float radius);
  int widthSegmentCount() const;
  void setWidthSegmentCount(int count);
  int heightSegmentCount() const;
  void setHeightSegmentCount(int count);
  int lengthSegmentCount() const;
  void setLengthSegmentCount(int count);
  int chamferSegmentCount() const;
  void setChamferSegmentCount(int count);

 private:
  BoxGeometry() = default;
  void buildMeshIfNeeded() const override;
  float width_ = 1, height_ = 1, length_ = 1, chamfer_ = 0;
  int widthSegments_ = 1, heightSegments_ = 1, lengthSegments_ = 1, chamferSegments_ = 5;
  mutable bool built_ = false;
};

class PlaneGeometry : public Geometry {
 public:
  static std::shared_ptr<PlaneGeometry> make(float width = 1, float height = 1);
  std::shared_ptr<Geometry> copy() const override;

  float width() const;
  void setWidth(float width);
  float height() const;
  void setHeight(float height);
  int widthSegmentCount() const;
  void setWidthSegmentCount(int count);
  int heightSegmentCount() const;
  void setHeightSegmentCount(int count);
  float cornerRadius() const;
  void setCornerRadius(float radius);
  int cornerSegmentCount() const;
  void setCornerSegmentCount(int count);

 private:
  PlaneGeometry() = default;
  void buildMeshIfNeeded() const override;
  float width_ = 1, height_ = 1, corner_ = 0;
  int widthSegments_ = 1, heightSegments_ = 1, cornerSegments_ = 10;
  mutable bool built_ = false;
};

class SphereGeometry : public Geometry {
 public:
  static std::shared_ptr<SphereGeometry> make(float radius = 0.5f);
  std::shared_ptr<Geometry> copy() const override;

  float radius() const;
  void setRadius(float radius);
  int segmentCount() const;
  void setSegmentCount(int count);

 private:
  SphereGeometry() = default;
  void buildMeshIfNeeded() const override;
  float radius_ = 0.5f;
  int segments_ = 48;
  mutable bool built_ = false;
};

class CylinderGeometry : public Geometry {
 public:
  static std::shared_ptr<CylinderGeometry> make(float radius = 0.5f, float height = 1);
  std::shared_ptr<Geometry> copy() const override;

  float radius() const;
  void setRadius(float radius);
  float height() const;
  void setHeight(float height);
  int radialSegmentCount() const;
  void setRadialSegmentCount(int count);
  int heightSegmentCount() const;
  void setHeightSegmentCount(int count);

 private:
  CylinderGeometry() = default;
  void buildMeshIfNeeded() const override;
  float radius_ = 0.5f, height_ = 1;
  int radialSegments_ = 48, heightSegments_ = 1;
  mutable bool built_ = false;
};

class ConeGeometry : public Geometry {
 public:
  static std::shared_ptr<ConeGeometry> make(float topRadius = 0, float bottomRadius = 0.5f, float height = 1);
  std::shared_ptr<Geometry> copy() const override;

  float topRadius() const;
  void setTopRadius(float radius);
  float bottomRadius() const;
  void setBottomRadius(float radius);
  float height() const;
  void setHeight(float height);
  int radialSegmentCount() const;
  void setRadialSegmentCount(int count);
  int heightSegmentCount() const;
  void setHeightSegmentCount(int count);

 private:
  ConeGeometry() = default;
  void buildMeshIfNeeded() const override;
  float top_ = 0, bottom_ = 0.5f, height_ = 1;
  int radialSegments_ = 48, heightSegments_ = 1;
  mutable bool built_ = false;
};

class TorusGeometry : public Geometry {
 public:
  static std::shared_ptr<TorusGeometry> make(float ringRadius = 0.5f, float pipeRadius = 0.25f);
  std::shared_ptr<Geometry> copy() const override;

  float ringRadius() const;
  void setRingRadius(float radius);
  float pipeRadius() const;
  void setPipeRadius(float radius);
  int ringSegmentCount() const;
  void setRingSegmentCount(int count);
  int pipeSegmentCount() const;
  void setPipeSegmentCount(int count);

 private:
  TorusGeometry() = default;
  void buildMeshIfNeeded() const override;
  float ring_ = 0.5f, pipe_ = 0.25f;
  int ringSegments_ = 48, pipeSegments_ = 24;
  mutable bool built_ = false;
};

class TubeGeometry : public Geometry {
 public:
  static std::shared_ptr<TubeGeometry> make(float innerRadius = 0.25f, float outerRadius = 0.5f,
                                            float height = 1);
  std::shared_ptr<Geometry> copy() const override;

  float innerRadius() const;
  void setInnerRadius(float radius);
  float outerRadius() const;
  void setOuterRadius(float radius);
  float height() const;
  void setHeight(float height);
  int radialSegmentCount() const;
  void setRadialSegmentCount(int count);
  int heightSegmentCount() const;
  void setHeightSegmentCount(int count);

 private:
  TubeGeometry() = default;
  void buildMeshIfNeeded() const override;
  float inner_ = 0.25f, outer_ = 0.5f, height_ = 1;
  int radialSegments_ = 48, heightSegments_ = 1;
  mutable bool built_ = false;
};

class CapsuleGeometry : public Geometry {
 public:
  /// `height` is the whole length, caps included (at least twice the radius).
  static std::shared_ptr<CapsuleGeometry> make(float capRadius = 0.5f, float height = 2);
  std::shared_ptr<Geometry> copy() const override;

  float capRadius() const;
  void setCapRadius(float radius);
  float height() const;
  void setHeight(float height);
  int radialSegmentCount() const;
  void setRadialSegmentCount(int count);
  int heightSegmentCount() const;
  void setHeightSegmentCount(int count);
  int capSegmentCount() const;
  void setCapSegmentCount(int count);

 private:
  CapsuleGeometry() = default;
  void buildMeshIfNeeded() const override;
  float radius_ = 0.5f, height_ = 2;
  int radialSegments_ = 48, heightSegments_ = 1, capSegments_ = 24;
  mutable bool built_ = false;
};

/// A floor: a plane in x–z facing +y that, at width and length 0, reaches to
/// the horizon (its mesh is then a square of `infiniteExtent` a side, which the
/// renderer keeps centred under the camera). It can mirror the scene above it.
class FloorGeometry : public Geometry {
 public:
  static constexpr float infiniteExtent = 10000;

  static std::shared_ptr<FloorGeometry> make();
  std::shared_ptr<Geometry> copy() const override;

  /// 0 to 1; 0 mirrors nothing.
  float reflectivity() const;
  void setReflectivity(float reflectivity);
  /// Distances above the floor over which the mirror image fades out; an end
  /// of 0 means no fading.
  float reflectionFalloffStart() const;
  void setReflectionFalloffStart(float distance);
  float reflectionFalloffEnd() const;
  void setReflectionFalloffEnd(float distance);
  /// The mirror picture's resolution as a share of the view's.
  float reflectionResolutionScaleFactor() const;
  void setReflectionResolutionScaleFactor(float factor);
  /// 0 means endless.
  float width() const;
  void setWidth(float width);
  float length() const;
  void setLength(float length);

 private:
  FloorGeometry() = default;
  void buildMeshIfNeeded() const override;
  float reflectivity_ = 0.25f, falloffStart_ = 0, falloffEnd_ = 0, resolutionScale_ = 0.5f;
  float width_ = 0, length_ = 0;
  mutable bool built_ = false;
};

}  // namespace rivok::scene
