#include "baselines.h"

#include <SDL.h>
#include <box2d/box2d.h>

#include <vector>

namespace baseline {

struct Box2DField::Impl : b2ContactListener {
  b2World world{b2Vec2(0, 0)};
  std::vector<b2Body*> movers;
  long contacts = 0;
  int n = 0;
  void BeginContact(b2Contact*) override { ++contacts; }
  void EndContact(b2Contact*) override { ++contacts; }
};

Box2DField::Box2DField(int n) : impl_(new Impl) {
  impl_->n = n;
  impl_->world.SetContactListener(impl_);
  auto make = [&](float x, float y, float half) {
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.gravityScale = 0;
    bd.fixedRotation = true;
    bd.allowSleep = false;
    bd.position.Set(x, y);
    b2Body* b = impl_->world.CreateBody(&bd);
    b2PolygonShape box;
    box.SetAsBox(half, half);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.isSensor = true;
    fd.density = 1;
    b->CreateFixture(&fd);
    return b;
  };
  for (int i = 0; i < n; ++i)
    impl_->movers.push_back(make(-6.4f + 12.8f * ((i * 37) % 100) / 100.0f,
                                 -3.2f + 6.4f * ((i * 53) % 100) / 100.0f, 0.3f));
  for (int i = 0; i < n / 4; ++i)
    make(-5 + 10.0f * ((i * 29) % 100) / 100.0f, -3 + 6.0f * ((i * 71) % 100) / 100.0f, 0.4f);
}

Box2DField::~Box2DField() {
  delete impl_;
}

long Box2DField::step() {
  // Moved by their transform each frame, as the game's objects are, then one step.
  for (b2Body* b : impl_->movers) {
    b2Vec2 p = b->GetPosition();
    p.x -= 0.05f;
    if (p.x < -6.6f) p.x = 6.6f;
    b->SetTransform(p, 0);
  }
  impl_->world.Step(1.0f / 60, 8, 3);
  return impl_->contacts;
}

struct SdlQuads::Impl {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* r = nullptr;
  SDL_Texture* tex = nullptr;
  int n = 0, w = 0, h = 0;
  long frameNo = 0;
};

SdlQuads::SdlQuads(int n, int width, int height) : impl_(new Impl) {
  impl_->n = n;
  impl_->w = width;
  impl_->h = height;
  impl_->surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGB888);
  impl_->r = SDL_CreateSoftwareRenderer(impl_->surface);
  SDL_Surface* img = SDL_CreateRGBSurfaceWithFormat(0, 96, 96, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < 96; ++y)
    for (int x = 0; x < 96; ++x) {
      const int dx = x - 48, dy = y - 48;
      const Uint32 a = dx * dx + dy * dy < 46 * 46 ? 255 : 0;
      static_cast<Uint32*>(img->pixels)[y * (img->pitch / 4) + x] =
          (a << 24) | (x * 2 << 16) | (y * 2 << 8) | 128;
    }
  impl_->tex = SDL_CreateTextureFromSurface(impl_->r, img);
  SDL_SetTextureBlendMode(impl_->tex, SDL_BLENDMODE_BLEND);
  SDL_FreeSurface(img);
}

SdlQuads::~SdlQuads() {
  SDL_DestroyTexture(impl_->tex);
  SDL_DestroyRenderer(impl_->r);
  SDL_FreeSurface(impl_->surface);
  delete impl_;
}

void SdlQuads::frame() {
  auto* d = impl_;
  SDL_SetRenderDrawColor(d->r, 20, 24, 40, 255);
  SDL_RenderClear(d->r);
  ++d->frameNo;
  for (int i = 0; i < d->n; ++i) {
    SDL_Rect dst{static_cast<int>((i * 97 + d->frameNo * 3) % d->w) - 48, (i * 61) % d->h - 48, 96,
                 96};
    SDL_RenderCopy(d->r, d->tex, nullptr, &dst);
  }
  SDL_RenderPresent(d->r);
}

}  // namespace baseline
