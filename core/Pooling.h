// A pool of one kind of pooled object made from one template. The pool is
// the ordered list of every object it made; handing out reuses the first
// idle object and creates a new one only when none is idle, returning only
// marks an object idle and switches it off. Objects are never destroyed by
// the pool, so once a pool has grown to its peak, Collect and Release do
// not touch the heap.
//
// The template builds the visuals; the pool adds the pooled component T to
// every copy, inside the same build, so T wakes with the whole tree present.
// An object destroyed with its scene object leaves an empty (null) slot that
// is never handed out or released.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/PoolingObject.h"
#include "platform/Event.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Scene.h"

namespace sl {

template <class T>
class Pooling : public std::vector<T*>, private PoolingObject::Owner {
  static_assert(std::is_base_of_v<PoolingObject, T>, "pooled objects derive from PoolingObject");

 public:
  using List = std::vector<T*>;

  // Create a new object when no idle one is left.
  bool createMoreIfNeeded = true;
  // Default parent of created and handed-out objects (nullptr: the scene root).
  GameObject* mParent = nullptr;
  // Default position.
  Vector3 mStartPos;
  // The template new objects are built from.
  Template referenceObject;
  // Called with every newly created object.
  Event<T*> OnObjectCreationCallBack;

  Pooling() = default;
  ~Pooling() { DetachAll(); }
  Pooling(const Pooling&) = delete;
  Pooling& operator=(const Pooling&) = delete;
  Pooling(Pooling&& rOther) noexcept { TakeFrom(rOther); }
  Pooling& operator=(Pooling&& rOther) noexcept {
    if (this != &rOther) {
      DetachAll();
      TakeFrom(rOther);
    }
    return *this;
  }

  // An empty pool that grows on demand; default position zero.
  Pooling& Initialize(Template refObject, GameObject* parent) {
    return Initialize(0, std::move(refObject), parent, false);
  }
  Pooling& Initialize(int amount, Template refObject, GameObject* parent, bool startState) {
    return Initialize(amount, std::move(refObject), parent, Vector3::zero(), startState);
  }
  // Forgets the objects made so far (they are neither returned nor
  // destroyed) and makes `amount` objects in use or idle.
  Pooling& Initialize(int amount, Template refObject, GameObject* parent, Vector3 worldPos, bool startState) {
    mParent = parent;
    mStartPos = worldPos;
    referenceObject = std::move(refObject);
    DetachAll();
    this->clear();
    for (int i = 0; i < amount; ++i) {
      T* obj = CreateObject();
      if (!obj) break;
      if (startState)
        obj->OnCollect();
      else
        obj->OnRelease();
      Append(obj);
    }
    return *this;
  }

  // Hands out the first idle object (making one when needed), placed under
  // `parent` (else mParent) at `position` (else mStartPos), as a local or a
  // world position. nullptr when none is idle and none may be made.
  T* Collect(GameObject* parent = nullptr, std::optional<Vector3> position = std::nullopt, bool localPosition = true) {
    T* obj = nullptr;
    for (T* candidate : *this)
      if (candidate && !candidate->isUsing()) {
        obj = candidate;
        break;
      }
    if (!obj && createMoreIfNeeded) {
      obj = CreateObject(parent, position);
      Append(obj);
    }
    if (!obj) return nullptr;
    GameObject& go = obj->gameObject();
    go.SetParent(parent ? parent : mParent, true);
    const Vector3 p = position.value_or(mStartPos);
    if (localPosition)
      go.SetLocalPosition(p);
    else
      go.SetPosition(p);
    obj->OnCollect();
    return obj;
  }

  // Returns an object; it stays in the list. Does nothing for nullptr.
  void Release(T* obj) {
    if (obj) obj->OnRelease();
  }
  // Returns every object in list order, idle ones included.
  void ReleaseAll() {
    for (size_t i = 0; i < this->size(); ++i) Release((*this)[i]);
  }
  // The objects whose in-use flag equals `active`, in list order.
  List GetAllWithState(bool active) const {
    List result;
    for (T* obj : *this)
      if (obj && obj->isUsing() == active) result.push_back(obj);
    return result;
  }

  // Builds one object from the template under `parent` (else mParent) at the
  // local position `position` (else mStartPos), named objectName plus the
  // current count; not appended. nullptr when there is nowhere to build it.
  // An empty template makes a bare object.
  T* CreateObject(GameObject* parent = nullptr, std::optional<Vector3> position = std::nullopt) {
    const Vector3 p = position.value_or(mStartPos);
    GameObject* under = parent ? parent : mParent;
    Scene* scene = under && under->scene() ? under->scene() : Scene::Current();
    if (!under && scene) under = &scene->root();
    if (!under) return nullptr;
    T* obj = nullptr;
    {
      BuildScope build(scene);
      GameObject& made = !referenceObject ? under->AddChild(std::string())
                         : scene          ? scene->Instantiate(referenceObject, *under)
                                          : referenceObject(*under);
      made.SetRotation(Quaternion::identity());
      obj = &made.template AddComponent<T>();
      made.SetLocalPosition(p);
      made.SetName(obj->objectName() + std::to_string(this->size()));
    }
    OnObjectCreationCallBack.Invoke(obj);
    return obj;
  }

 private:
  // Keeps a template's tree and the added component in one build, so they
  // wake together when it ends (also when the template throws).
  struct BuildScope {
    explicit BuildScope(Scene* rScene) : scene(rScene) {
      if (scene) scene->BeginBuild();
    }
    ~BuildScope() {
      if (scene) scene->EndBuild();
    }
    BuildScope(const BuildScope&) = delete;
    BuildScope& operator=(const BuildScope&) = delete;
    Scene* scene;
  };

  void Append(T* obj) {
    if (!obj) return;
    this->push_back(obj);
    Adopt(obj);
  }
  void Adopt(T* obj) {
    PoolingObject& po = *obj;
    po.mPoolOwner = this;
    po.mPoolKey = obj;
  }
  void DetachAll() {
    for (T* obj : *this)
      if (obj) {
        PoolingObject& po = *obj;
        if (po.mPoolOwner == this) po.mPoolOwner = nullptr;
      }
  }
  void TakeFrom(Pooling& rOther) {
    List::operator=(std::move(static_cast<List&>(rOther)));
    rOther.List::clear();
    createMoreIfNeeded = rOther.createMoreIfNeeded;
    mParent = rOther.mParent;
    mStartPos = rOther.mStartPos;
    referenceObject = std::move(rOther.referenceObject);
    OnObjectCreationCallBack = std::move(rOther.OnObjectCreationCallBack);
    for (T* obj : *this)
      if (obj) Adopt(obj);
  }
  void OnPooledObjectDestroyed(const void* rKey) override {
    for (T*& obj : *this)
      if (static_cast<const void*>(obj) == rKey) obj = nullptr;
  }
};

}  // namespace sl
