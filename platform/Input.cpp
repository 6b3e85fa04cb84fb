/*
 * Queues injected pointer events and, once per frame, turns them into button state and handler
 * calls. Inject() appends to the current scene's PointerSystem; its Tick() replays the queue in
 * order, finds the topmost hit area, moves the hover and sends down, up and click to the pressed
 * object. The static queries read the snapshot this leaves behind. Hit areas are held as raw
 * pointers, so each must be unregistered before it is destroyed.
 */
#include "platform/Input.h"

#include <algorithm>
#include <vector>

#include "platform/Debug.h"
#include "platform/HitArea.h"
#include "platform/PointerHandlers.h"
#include "platform/Scene.h"

namespace sl {

// Pointer state and hit areas of one scene.
class PointerSystem : public IFrameSystem {
 public:
  enum class Kind { Down, Move, Up };
  struct Event {
    Kind kind;
    Vector2 position;
    int button;
  };

  explicit PointerSystem(Scene& scene) : mScene(scene) { mScene.AddSystem(Scene::Phase::FrameStart, this); }
  ~PointerSystem() override { mScene.RemoveSystem(this); }

  void Queue(Event e) { mQueue.push_back(e); }

  void Add(HitArea& area) { mAreas.push_back(&area); }
  void Remove(HitArea& area) { std::erase(mAreas, &area); }

  void Tick(float) override {
    // The down and up flags describe one frame only, so they are cleared before the replay; held
    // carries over until the release.
    std::fill(std::begin(down), std::end(down), false);
    std::fill(std::begin(up), std::end(up), false);
    // Swapping first lets a handler inject events during the loop: they land in the other vector,
    // so the iteration stays valid and they wait for the next Tick().
    mProcessing.swap(mQueue);  // both keep their storage
    for (const Event& e : mProcessing) {
      switch (e.kind) {
        case Kind::Down: Down(e.position, e.button); break;
        case Kind::Move: Move(e.position); break;
        case Kind::Up: Up(e.position, e.button); break;
      }
    }
    mProcessing.clear();
  }

  // Scans the whole list because registration order says nothing about draw order; the sort key
  // decides, then the hierarchy.
  HitArea* Topmost(Vector2 p) const {
    HitArea* best = nullptr;
    for (HitArea* area : mAreas) {
      if (!area->isActiveAndEnabled() || !area->Contains(p)) continue;
      if (!best || area->SortKey() > best->SortKey() ||
          (area->SortKey() == best->SortKey() && DrawsAfter(area->gameObject(), best->gameObject())))
        best = area;
    }
    return best;
  }

  // This frame's snapshot.
  bool down[Input::kButtonCount] = {};
  bool up[Input::kButtonCount] = {};
  bool held[Input::kButtonCount] = {};
  Vector2 position;

 private:
  struct Press {
    WeakRef<GameObject> target;
    Vector2 position;
  };

  // Whether `a` is drawn after `b`: a later sibling branch, or a descendant.
  static bool DrawsAfter(const GameObject& a, const GameObject& b) {
    auto depth = [](const GameObject* o) {
      int d = 0;
      for (; o->parent(); o = o->parent()) ++d;
      return d;
    };
    const GameObject* x = &a;
    const GameObject* y = &b;
    int dx = depth(x), dy = depth(y);
    // Lifting the deeper object to the other's depth lets both climb in step until they are
    // siblings.
    for (; dx > dy; --dx) x = x->parent();
    for (; dy > dx; --dy) y = y->parent();
    // Meeting here means one object contains the other, and the deeper one draws later. For the
    // same object the answer is false, so the area registered first keeps the hit.
    if (x == y) return depth(&a) > depth(&b);
    while (x->parent() != y->parent()) {
      x = x->parent();
      y = y->parent();
    }
    return x->GetSiblingIndex() > y->GetSiblingIndex();
  }

  // Calls `call` on every active and enabled component of `obj` that implements I.
  template <class I, class F>
  static bool Send(GameObject& obj, F&& call) {
    bool any = false;
    for (size_t i = 0; i < obj.components().size(); ++i) {  // a handler may add components
      Component* c = obj.components()[i].get();
      auto* handler = dynamic_cast<I*>(c);
      // The enabled state is read just before each call, so a component switched off by an earlier
      // handler is skipped.
      if (!handler || !c->isActiveAndEnabled()) continue;
      any = true;
      call(*handler);
    }
    return any;
  }
  // Enter and exit handlers do not count, so an object with only those lets the press pass on to
  // its parent.
  static bool Handles(GameObject& obj) {
    for (auto& c : obj.components())
      if (c->isActiveAndEnabled() && (dynamic_cast<IPointerDownHandler*>(c.get()) ||
                                      dynamic_cast<IPointerUpHandler*>(c.get()) ||
                                      dynamic_cast<IPointerClickHandler*>(c.get())))
        return true;
    return false;
  }
  static GameObject* PressTarget(GameObject* hit) {
    for (GameObject* o = hit; o; o = o->parent())
      if (Handles(*o)) return o;
    return nullptr;
  }

  // Reads the members as they are now, so callers must set position, mPress and mHover before
  // building the data.
  PointerEventData Data(int button) const {
    PointerEventData d;
    d.button = button;
    d.position = position;
    d.pressPosition = mPress[button].position;
    d.pointerPress = mPress[button].target.get();
    d.pointerEnter = mHover.get();
    return d;
  }

  bool AnyHeld() const { return std::find(std::begin(held), std::end(held), true) != std::end(held); }

  // Moves the hover to `next`: exit from the old object and its parents, enter
  // into the new one and its parents, up to the parent they share.
  void SetHover(GameObject* next, int button) {
    GameObject* prev = mHover.get();
    if (prev == next) return;
    // Set before any handler runs, so even the exit calls carry the new object as pointerEnter.
    mHover = next;
    const GameObject* common = nullptr;
    // Moving from one child of a panel to another stops at the panel, which then gets neither exit
    // nor enter.
    for (const GameObject* a = prev; a && !common; a = a->parent())
      for (const GameObject* b = next; b; b = b->parent())
        if (a == b) {
          common = a;
          break;
        }
    const PointerEventData d = Data(button);
    for (GameObject* o = prev; o && o != common; o = o->parent())
      Send<IPointerExitHandler>(*o, [&](IPointerExitHandler& h) { h.OnPointerExit(d); });
    for (GameObject* o = next; o && o != common; o = o->parent())
      Send<IPointerEnterHandler>(*o, [&](IPointerEnterHandler& h) { h.OnPointerEnter(d); });
  }

  GameObject* ObjectAt(Vector2 p) const {
    HitArea* hit = Topmost(p);
    return hit ? &hit->gameObject() : nullptr;
  }

  void Down(Vector2 p, int button) {
    position = p;
    held[button] = true;
    down[button] = true;
    // Dropping the previous press first keeps its target out of the hover events sent next.
    mPress[button] = {};
    SetHover(ObjectAt(p), button);
    GameObject* target = PressTarget(mHover.get());
    mPress[button] = {target, p};
    // The button still counts as held, so the polled queries report a press that no object took.
    if (!target) return;
    const PointerEventData d = Data(button);
    Send<IPointerDownHandler>(*target, [&](IPointerDownHandler& h) { h.OnPointerDown(d); });
  }

  void Move(Vector2 p) {
    position = p;
    // Hover follows the pointer only while a button is held. With several held, the
    // lowest-numbered one is reported, and one pass is enough because they share a single hover.
    for (int b = 0; b < Input::kButtonCount; ++b)
      if (held[b]) {
        SetHover(ObjectAt(p), b);
        break;
      }
  }

  void Up(Vector2 p, int button) {
    position = p;
    if (!held[button]) return;
    SetHover(ObjectAt(p), button);
    held[button] = false;
    up[button] = true;
    if (GameObject* target = mPress[button].target.get()) {
      const PointerEventData d = Data(button);
      Send<IPointerUpHandler>(*target, [&](IPointerUpHandler& h) { h.OnPointerUp(d); });
      // A click needs the release over the target or one of its descendants: pressing a button and
      // letting go over its label still clicks, while letting go beside it sends only the up.
      bool over = false;
      for (GameObject* o = mHover.get(); o && !over; o = o->parent()) over = o == target;
      if (over) Send<IPointerClickHandler>(*target, [&](IPointerClickHandler& h) { h.OnPointerClick(d); });
    }
    mPress[button] = {};
    // The last release ends the hover, which sends the exits. If another button is still down, the
    // hover stays for it.
    if (!AnyHeld()) SetHover(nullptr, button);
  }

  Scene& mScene;
  std::vector<Event> mQueue;
  std::vector<Event> mProcessing;
  std::vector<HitArea*> mAreas;
  Press mPress[Input::kButtonCount];
  WeakRef<GameObject> mHover;
};

namespace {

// Can be null, which the queries answer with false, a zero position or no hit area.
PointerSystem* Current() {
  Scene* scene = Scene::Current();
  return scene ? scene->FindService<PointerSystem>() : nullptr;
}

bool ValidButton(int button) { return button >= 0 && button < Input::kButtonCount; }

void Inject(PointerSystem::Kind kind, Vector2 position, int button) {
  // Down() and Up() index the per-button arrays unchecked, so a bad number has to stop here.
  if (!ValidButton(button)) return;
  Scene* scene = Scene::Current();
  if (!scene) {
    Debug::Log("Pointer event ignored: there is no scene");
    return;
  }
  scene->Service<PointerSystem>()->Queue({kind, position, button});
}

}  // namespace

bool Input::GetMouseButtonDown(int button) {
  PointerSystem* s = Current();
  return s && ValidButton(button) && s->down[button];
}

bool Input::GetMouseButtonUp(int button) {
  PointerSystem* s = Current();
  return s && ValidButton(button) && s->up[button];
}

bool Input::GetMouseButton(int button) {
  PointerSystem* s = Current();
  return s && ValidButton(button) && s->held[button];
}

Vector3 Input::mousePosition() {
  PointerSystem* s = Current();
  return s ? Vector3{s->position.x, s->position.y, 0} : Vector3{};
}

void Input::InjectPointerDown(Vector2 position, int button) { Inject(PointerSystem::Kind::Down, position, button); }
// A move belongs to no button; the 0 only passes the range check, and Tick() ignores it.
void Input::InjectPointerMove(Vector2 position) { Inject(PointerSystem::Kind::Move, position, 0); }
void Input::InjectPointerUp(Vector2 position, int button) { Inject(PointerSystem::Kind::Up, position, button); }

HitArea* Input::Raycast(Vector2 position) {
  PointerSystem* s = Current();
  return s ? s->Topmost(position) : nullptr;
}

void Input::Register(HitArea& area) {
  if (Scene* scene = area.gameObject().scene()) scene->Service<PointerSystem>()->Add(area);
}

// With no scene or no pointer system there is nothing to remove, so the call does nothing.
void Input::Unregister(HitArea& area) {
  Scene* scene = area.gameObject().scene();
  if (auto* s = scene ? scene->FindService<PointerSystem>() : nullptr) s->Remove(area);
}

}  // namespace sl
