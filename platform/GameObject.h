// A scene object: a name, an active flag, a place in the hierarchy, a
// transform (position, rotation, scale relative to its parent) and the
// components attached to it. Objects own their children and components.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace sl {

class Scene;

class GameObject {
 public:
  explicit GameObject(std::string name = "GameObject");
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  const std::string& name() const { return mName; }
  void SetName(std::string name) { mName = std::move(name); }

  // Active flag of this object alone, and with every parent taken into account.
  bool activeSelf() const { return mActiveSelf; }
  bool activeInHierarchy() const;
  void SetActive(bool value);

  // Hierarchy.
  GameObject* parent() const { return mParent; }
  // Moves this object under `parent` (nullptr: the scene root). With
  // worldPositionStays the world position, rotation and scale are kept.
  void SetParent(GameObject* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(mChildren.size()); }
  GameObject* GetChild(int index) const;
  // Direct child by name, or a path of names separated by '/'.
  GameObject* Find(std::string_view path) const;
  // Depth-first search of the whole subtree (this object excluded).
  GameObject* FindDeep(std::string_view name) const;
  // Creates a child object and returns it.
  GameObject& AddChild(std::string name);
  // Index among the parent's children.
  int GetSiblingIndex() const;
  void SetAsLastSibling();
  // Path from the scene root, e.g. "UIRoot/Hud/BtnShop".
  std::string path() const;

  // Transform, local to the parent.
  Vector3 localPosition() const { return mLocalPosition; }
  void SetLocalPosition(Vector3 p) {
    mLocalPosition = p;
    mIdentity = mTranslateOnly && p == Vector3::zero();
  }
  Quaternion localRotation() const { return mLocalRotation; }
  void SetLocalRotation(Quaternion q) {
    mLocalRotation = q;
    UpdateShape();
  }
  Vector3 localScale() const { return mLocalScale; }
  void SetLocalScale(Vector3 s) {
    mLocalScale = s;
    UpdateShape();
  }
  // Transform in world space.
  Vector3 position() const;
  void SetPosition(Vector3 p);
  Quaternion rotation() const;
  void SetRotation(Quaternion q);
  Vector3 lossyScale() const;
  Vector3 forward() const { return rotation() * Vector3::forward(); }
  void SetForward(Vector3 f) { SetRotation(Quaternion::LookRotation(f)); }
  Vector3 TransformPoint(Vector3 local) const;
  Vector3 InverseTransformPoint(Vector3 world) const;

  // Components.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto owned = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *owned;
    static_cast<Component&>(ref).mUpdates = OverridesUpdate<T>();
    Attach(std::move(owned));
    return ref;
  }
  template <class T>
  T* GetComponent() const {
    for (auto& c : mComponents)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* GetComponentInChildren() const {
    if (auto* t = GetComponent<T>()) return t;
    for (auto& child : mChildren)
      if (auto* t = child->GetComponentInChildren<T>()) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out) const {
    for (auto& c : mComponents)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& child : mChildren) child->GetComponentsInChildren(out);
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return mComponents; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return mChildren; }

  Scene* scene() const { return mScene; }

  // Expires when the object is destroyed; lets deferred work (tweens, pointer
  // capture, queued removals) tell that a pointer it holds has gone stale.
  std::weak_ptr<const void> lifetime() const { return mLifetime; }

 private:
  friend class Scene;
  void Attach(std::unique_ptr<Component> c);
  void SetSceneRecursive(Scene* scene);
  // Runs enable or disable hooks of the subtree after an activity change.
  void PropagateActivity();
  std::unique_ptr<GameObject> DetachFromParent();
  // Keeps the shortcuts of the transform maths in step with the local transform.
  void UpdateShape() {
    mTranslateOnly = mLocalRotation == Quaternion::identity() && mLocalScale == Vector3::one();
    mIdentity = mTranslateOnly && mLocalPosition == Vector3::zero();
  }

  std::shared_ptr<const void> mLifetime = std::make_shared<const char>(0);
  std::string mName;
  bool mActiveSelf = true;
  GameObject* mParent = nullptr;
  Scene* mScene = nullptr;
  std::vector<std::unique_ptr<GameObject>> mChildren;
  std::vector<std::unique_ptr<Component>> mComponents;
  Vector3 mLocalPosition;
  Quaternion mLocalRotation;
  Vector3 mLocalScale = Vector3::one();
  // Most objects neither rotate nor scale, many sit at their parent's origin:
  // their levels of a world transform are a sum or nothing.
  bool mTranslateOnly = true;  // identity rotation and unit scale
  bool mIdentity = true;   // and at the parent's origin
};

// A pointer to a scene object or to one of its components that reads as
// null once the object is destroyed. Make it after the component is attached.
template <class T>
class WeakRef {
 public:
  WeakRef() = default;
  WeakRef(T* target) : mPtr(target) {  // NOLINT: converts like a pointer
    if (!target) return;
    if constexpr (std::is_base_of_v<GameObject, T>)
      mAlive = target->lifetime();
    else
      mAlive = target->gameObject().lifetime();
  }
  T* get() const { return mAlive.expired() ? nullptr : mPtr; }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { *this = WeakRef(); }

 private:
  T* mPtr = nullptr;
  std::weak_ptr<const void> mAlive;
};

// A template (prefab): a factory that builds an object tree under a parent.
using Template = std::function<GameObject&(GameObject& parent)>;

}  // namespace sl
