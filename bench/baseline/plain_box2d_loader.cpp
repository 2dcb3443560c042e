// Loads plain_box2d_field (see baselines.h). RTLD_DEEPBIND keeps the module and Debian's
// libbox2d bound to each other rather than to the Box2D linked into the benchmark.
#include <dlfcn.h>

#include <cstdio>

#include "baselines.h"

namespace baseline {

PlainBox2DField::PlainBox2DField(int n) {
  lib_ = dlopen(PLAIN_BOX2D_FIELD_MODULE, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
  if (!lib_) {
    std::fprintf(stderr, "plain Box2D baseline: %s\n", dlerror());
    return;
  }
  auto make = reinterpret_cast<void* (*)(int)>(dlsym(lib_, "plain_field_new"));
  step_ = reinterpret_cast<long (*)(void*)>(dlsym(lib_, "plain_field_step"));
  delete_ = reinterpret_cast<void (*)(void*)>(dlsym(lib_, "plain_field_delete"));
  stats_ = reinterpret_cast<void (*)(void*, int*)>(dlsym(lib_, "plain_field_stats"));
  if (make && step_ && delete_ && stats_) field_ = make(n);
}

PlainBox2DField::~PlainBox2DField() {
  if (field_) delete_(field_);
  if (lib_) dlclose(lib_);
}

long PlainBox2DField::step() {
  return field_ ? step_(field_) : 0;
}

int PlainBox2DField::stat(int i) const {
  int s[4] = {};
  if (field_) stats_(field_, s);
  return s[i];
}
int PlainBox2DField::bodies() const {
  return stat(0);
}
int PlainBox2DField::pairs() const {
  return stat(1);
}
int PlainBox2DField::touching() const {
  return stat(2);
}
int PlainBox2DField::treeHeight() const {
  return stat(3);
}

}  // namespace baseline
