/*
 * Maintains a tree of owned objects and works out world transforms by walking it on demand, with
 * no cached world values. Parents own their children, while the links to parent and scene are
 * plain pointers that must be updated with every move. Changes of activity or parent run down the
 * subtree so that the scene can refresh each component. The transform walks skip work through two
 * flags that the local setters keep current, so local values must be changed through those
 * setters.
 */
#include "platform/GameObject.h"

#include <algorithm>

#include "platform/Scene.h"

namespace sl {

GameObject::GameObject(std::string name) : mName(std::move(name)) {}

GameObject::~GameObject() {
  // The order matters: weak references expire first, then the children go, and the components
  // leave the scene before they are freed, since it was handed raw pointers to them.
  mLifetime.reset();  // weak references read null from here on
  mChildren.clear();
  if (mScene)
    for (auto& c : mComponents) mScene->Unregister(c.get());
  mComponents.clear();
}

bool GameObject::activeInHierarchy() const {
  for (const GameObject* o = this; o; o = o->mParent)
    if (!o->mActiveSelf) return false;
  return true;
}

void GameObject::SetActive(bool value) {
  if (mActiveSelf == value) return;
  mActiveSelf = value;
  PropagateActivity();
}

void GameObject::PropagateActivity() {
  if (!mScene) return;
  for (auto& c : mComponents) mScene->Refresh(c.get());
  // Children may be re-parented by hooks; walk by index.
  for (size_t i = 0; i < mChildren.size(); ++i) mChildren[i]->PropagateActivity();
}

void GameObject::Attach(std::unique_ptr<Component> c) {
  // The owner link and the list entry are in place before registration, so the scene receives a
  // component that is already attached.
  c->mGameObject = this;
  Component* raw = c.get();
  mComponents.push_back(std::move(c));
  if (mScene) mScene->Register(raw);
}

void GameObject::SetSceneRecursive(Scene* scene) {
  mScene = scene;
  for (auto& child : mChildren) child->SetSceneRecursive(scene);
}

GameObject& GameObject::AddChild(std::string name) {
  auto child = std::make_unique<GameObject>(std::move(name));
  child->mParent = this;
  child->mScene = mScene;
  // The child lives on the heap, so this reference stays valid when mChildren grows.
  GameObject& ref = *child;
  mChildren.push_back(std::move(child));
  return ref;
}

GameObject* GameObject::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return mChildren[static_cast<size_t>(index)].get();
}

GameObject* GameObject::Find(std::string_view path) const {
  const GameObject* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const GameObject* next = nullptr;
    for (auto& child : cur->mChildren)
      if (child->mName == part) { next = child.get(); break; }
    cur = next;
    // For "Hud/BtnShop" the first pass matches "Hud" and leaves "BtnShop". Each level takes the
    // first child of that name and never goes back to try a second one. A trailing slash is
    // ignored, and an empty path gives null.
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<GameObject*>(cur == this ? nullptr : cur);
}

GameObject* GameObject::FindDeep(std::string_view name) const {
  for (auto& child : mChildren) {
    // A child's whole subtree is searched before its next sibling, so a deep match in an earlier
    // branch wins over a shallow one in a later branch.
    if (child->mName == name) return child.get();
    if (auto* found = child->FindDeep(name)) return found;
  }
  return nullptr;
}

int GameObject::GetSiblingIndex() const {
  if (!mParent) return 0;
  auto& list = mParent->mChildren;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return 0;
}

void GameObject::SetAsLastSibling() {
  if (!mParent) return;
  auto& list = mParent->mChildren;
  auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
  if (it == list.end()) return;
  // Moves this object to the end and keeps the order of the rest: B in A, B, C, D gives A, C, D,
  // B.
  std::rotate(it, it + 1, list.end());
}

std::string GameObject::path() const {
  // The root has an empty path, so its name never appears in the paths of its descendants.
  if (!mParent) return {};
  std::string parentPath = mParent->path();
  return parentPath.empty() ? mName : parentPath + "/" + mName;
}

std::unique_ptr<GameObject> GameObject::DetachFromParent() {
  if (!mParent) return nullptr;
  auto& list = mParent->mChildren;
  auto it = std::find_if(list.begin(), list.end(), [this](auto& p) { return p.get() == this; });
  // Ownership passes to the caller; dropping the result destroys this object and its subtree.
  std::unique_ptr<GameObject> self = std::move(*it);
  list.erase(it);
  mParent = nullptr;
  return self;
}

void GameObject::SetParent(GameObject* parent, bool worldPositionStays) {
  if (!parent && mScene) parent = &mScene->root();
  // An object without a parent is not held in any child list, so there is no ownership to move and
  // the call does nothing.
  if (parent == mParent || !parent || !mParent) return;
  for (GameObject* p = parent; p; p = p->mParent)
    if (p == this) return;  // would make a cycle
  // World values are computed through the parent chain, so they must be read before the link
  // changes.
  Vector3 worldPos = position();
  Quaternion worldRot = rotation();
  Vector3 worldScale = lossyScale();
  std::unique_ptr<GameObject> self = DetachFromParent();
  mParent = parent;
  parent->mChildren.push_back(std::move(self));
  if (parent->mScene != mScene) SetSceneRecursive(parent->mScene);
  if (worldPositionStays) {
    SetPosition(worldPos);
    SetRotation(worldRot);
    Vector3 ps = parent->lossyScale();
    // A world scale of 2 under a parent scale of 4 becomes a local 0.5. On a zero parent axis no
    // factor can restore the scale, so the world value is used as it is.
    auto div = [](float a, float b) { return b != 0 ? a / b : a; };
    SetLocalScale({div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)});
  }
  // The new ancestors may differ in activity from the old ones, even though this object's own flag
  // is unchanged.
  PropagateActivity();
}

Vector3 GameObject::TransformPoint(Vector3 p) const {
  for (const GameObject* o = this; o; o = o->mParent) {
    if (o->mIdentity) continue;
    // Scale comes first, then rotation, then translation: (1,0,0) in an unrotated object at
    // (10,0,0) with scale 2 becomes (12,0,0).
    p = o->mTranslateOnly ? o->mLocalPosition + p
                          : o->mLocalPosition + o->mLocalRotation * Vector3::Scale(o->mLocalScale, p);
  }
  return p;
}

Vector3 GameObject::InverseTransformPoint(Vector3 world) const {
  // The recursion undoes the outermost level first, the reverse of TransformPoint. An axis scaled
  // to zero has lost its coordinate, so it comes back as 0.
  Vector3 q = mParent ? mParent->InverseTransformPoint(world) : world;
  if (mIdentity) return q;
  if (mTranslateOnly) return q - mLocalPosition;
  q = mLocalRotation.Inverse() * (q - mLocalPosition);
  auto div = [](float a, float b) { return b != 0 ? a / b : 0.0f; };
  return {div(q.x, mLocalScale.x), div(q.y, mLocalScale.y), div(q.z, mLocalScale.z)};
}

Vector3 GameObject::position() const {
  return mParent ? mParent->TransformPoint(mLocalPosition) : mLocalPosition;
}

void GameObject::SetPosition(Vector3 p) { SetLocalPosition(mParent ? mParent->InverseTransformPoint(p) : p); }

Quaternion GameObject::rotation() const {
  if (!mParent) return mLocalRotation;
  const Quaternion parent = mParent->rotation();
  if (parent == Quaternion::identity()) return mLocalRotation;
  return mLocalRotation == Quaternion::identity() ? parent : parent * mLocalRotation;
}

void GameObject::SetRotation(Quaternion q) {
  // rotation() multiplies parent by local, so the parent's inverse goes on the left to make the
  // product equal q.
  SetLocalRotation(mParent ? mParent->rotation().Inverse() * q : q);
}

Vector3 GameObject::lossyScale() const {
  // The product of the local scales from the root down. Factors of 1 change
  // nothing, so only the others are multiplied, in the same order.
  constexpr int kDepth = 16;
  const GameObject* scaled[kDepth];
  int count = 0;
  for (const GameObject* o = this; o; o = o->mParent) {
    if (o->mLocalScale == Vector3::one()) continue;
    // A seventeenth scaled level does not fit the array, so the product is split into the parent's
    // result times this object's scale.
    if (count == kDepth) return mParent ? Vector3::Scale(mParent->lossyScale(), mLocalScale) : mLocalScale;
    scaled[count++] = o;
  }
  if (count == 0) return Vector3::one();
  // The array runs from this object upwards, so multiplying starts at its end, nearest the root.
  // Rotations between levels are ignored.
  Vector3 s = scaled[count - 1]->mLocalScale;
  for (int i = count - 2; i >= 0; --i) s = Vector3::Scale(s, scaled[i]->mLocalScale);
  return s;
}

}  // namespace sl
