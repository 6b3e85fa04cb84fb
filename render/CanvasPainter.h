// Draws the UI surfaces: every graphic that is active and enabled, in the
// order of a depth-first walk of its canvas, canvases of a higher sorting
// order (nested ones included) over lower ones. Images become atlas sprites
// tinted by their colour, or plain rectangles without a sprite; texts become
// runs of one colour each from their colour markup. Invisible hit areas draw
// nothing. A canvas's pixel rectangle is drawn onto the output viewport, so
// the layout the UI made for the device (safe area included) lands where the
// picture is.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Math.h"
#include "render/DrawList.h"

namespace sl {
class Canvas;
class GameObject;
class Graphic;
class Text;
}  // namespace sl

namespace sl::render {

class CanvasPainter {
 public:
  // Draws the canvases under `roots` (top-level objects carrying a Canvas) into `viewport`.
  void Paint(const std::vector<GameObject*>& roots, Rect viewport, DrawList& out);

  // A rectangle of a canvas's surface (pixels, origin bottom-left) in output pixels.
  static Rect ToOutput(Rect surface, Rect pixelRect, Rect viewport);

 private:
  struct Item {
    const Graphic* graphic;
    const Canvas* root;
    int order;  // sorting order of the nearest canvas
    uint32_t seq;
  };
  // The runs of a text, kept while its text and colour stay the same.
  struct CachedRuns {
    std::string source;
    Color color;
    bool rich = true;
    std::vector<TextRunCmd> runs;
  };

  void Walk(const GameObject& obj, const Canvas* root, int order);
  void PaintText(const Text& text, Rect box, float scale, DrawList& out);

  uint32_t mSeq = 0;
  std::vector<Item> mItems;
  std::unordered_map<const Text*, CachedRuns> mRuns;
};

}  // namespace sl::render
