// The matched Box2D world built against Debian's shared libbox2d, as a module the benchmarks
// load beside the game's own Box2D (PlainBox2DField in baselines.h): the library as a
// distribution ships it, with nothing of ours in between.
#include "baselines.h"

extern "C" {
__attribute__((visibility("default"))) void* plain_field_new(int n) {
  return new baseline::Box2DField(n);
}
__attribute__((visibility("default"))) void plain_field_delete(void* f) {
  delete static_cast<baseline::Box2DField*>(f);
}
__attribute__((visibility("default"))) long plain_field_step(void* f) {
  return static_cast<baseline::Box2DField*>(f)->step();
}
__attribute__((visibility("default"))) void plain_field_stats(void* f, int* out) {
  auto* w = static_cast<baseline::Box2DField*>(f);
  out[0] = w->bodies();
  out[1] = w->pairs();
  out[2] = w->touching();
  out[3] = w->treeHeight();
}
}
