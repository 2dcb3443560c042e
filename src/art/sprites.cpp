#include "art/art.h"

#include "platform/audio.h"
#include "platform/render_system.h"
#include "platform/skeleton.h"

namespace art {

void registerSprites(eng::RenderSystem&) {}
void registerSounds(eng::Audio&) {}
std::shared_ptr<const eng::SkeletonData> heroSkeleton() {
  return std::make_shared<eng::SkeletonData>();
}

}  // namespace art
