/*
 * Encodes a surface into a string through a custom SDL stream whose write callback appends to it,
 * then hands the finished bytes to an atomic file write. An empty string is the sign of failure
 * between the two steps.
 */
#include "frontends/sdl/PngFile.h"

#include <SDL_image.h>

#include "platform/FileSystem.h"

namespace sl::sdl {

namespace {

// An SDL stream that appends what is written to a string.
std::string& Sink(SDL_RWops* rw) { return *static_cast<std::string*>(rw->hidden.unknown.data1); }

// SDL expects the number of items written, not bytes; a smaller count would signal an error.
size_t SinkWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
  Sink(rw).append(static_cast<const char*>(data), size * count);
  return count;
}
size_t SinkRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
Sint64 SinkSize(SDL_RWops* rw) { return static_cast<Sint64>(Sink(rw).size()); }
Sint64 SinkSeek(SDL_RWops* rw, Sint64 offset, int whence) {
  // Only "where am I" is served: the encoder writes straight through.
  return offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END) ? static_cast<Sint64>(Sink(rw).size()) : -1;
}
// Frees only the stream record; the string belongs to Encode.
int SinkClose(SDL_RWops* rw) {
  SDL_FreeRW(rw);
  return 0;
}

}  // namespace

std::string PngFile::Encode(SDL_Surface* surface) {
  std::string bytes;
  if (!surface) return bytes;
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return bytes;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &bytes;
  rw->write = SinkWrite;
  rw->read = SinkRead;
  rw->size = SinkSize;
  rw->seek = SinkSeek;
  rw->close = SinkClose;
  // The 1 makes SDL_image close the stream through SinkClose, so rw must not be used or freed
  // afterwards. A failed save may leave part of an image, hence the clearing.
  if (IMG_SavePNG_RW(surface, rw, 1) != 0) bytes.clear();
  return bytes;
}

bool PngFile::Write(SDL_Surface* surface, const std::string& path, std::string& error) {
  const std::string bytes = Encode(surface);
  if (bytes.empty()) {
    error = std::string("cannot encode the PNG: ") + IMG_GetError();
    return false;
  }
  std::string why;
  if (!FileSystem::WriteFileAtomic(path, bytes, &why)) {
    error = "cannot write " + path + " (" + why + ")";
    return false;
  }
  return true;
}

}  // namespace sl::sdl
