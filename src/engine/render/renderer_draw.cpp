#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/image_ops.h"
#include "engine/render/renderer.h"
#include "engine/render/renderer_internal.h"

// The renderer's drawing: sprites and their copies through the variant cache, runs, fills,
// lines, clipping and text layout (the sprites' painting is renderer_sprites.cpp). Everything
// lands on the offscreen surface.

namespace eng {
using render_detail::finite;
using render_detail::kMaxSide;
using render_detail::toByte;

// ---------------------------------------------------------------------------------------------
// Drawing

void Renderer::Impl::beginFrame(Color clear) {
  if (!soft_) return;
  ++frame_;
  text_.trim(frame_, variants_);
  variants_.trim(frame_);
  SDL_RenderSetClipRect(soft_, nullptr);
  clipOn_ = false;
  clearRgb_[0] = toByte(clear.r);
  clearRgb_[1] = toByte(clear.g);
  clearRgb_[2] = toByte(clear.b);
  clearPending_ = true;
}

void Renderer::Impl::settleClear() const {
  if (!clearPending_ || !soft_) return;
  clearPending_ = false;
  SDL_SetRenderDrawColor(soft_, clearRgb_[0], clearRgb_[1], clearRgb_[2], 255);
  SDL_RenderClear(soft_);
}

void Renderer::Impl::draw(const DrawSprite& d) {
  if (!soft_) return;
  auto it = sprites_.find(d.sprite);
  // Wholly off the frame, turned any way: not read in, painted or drawn. A menu holds art that
  // slides in later, and reading it in the first frame would bring its pages in for nothing.
  // Dry runs still make it: they are there to have art ready before it shows.
  if (!dry_ && it != sprites_.end() && offFrame(it->second, d)) return;
  Sprite* sp = readySprite(d.sprite, it);
  if (!sp) return;
  float w = d.size.x, h = d.size.y;
  if (w == 0 && h == 0) {
    w = static_cast<float>(sp->w);
    h = static_cast<float>(sp->h);
  }
  bool fx = d.flipX != (w < 0), fy = d.flipY != (h < 0);  // a negative size mirrors too
  w = std::fabs(w);
  h = std::fabs(h);
  if (!(w > 0 && h > 0) || !finite(d.center) || !std::isfinite(w) || !std::isfinite(h) ||
      !std::isfinite(d.rotationDeg))
    return;
  SDL_Color tint{toByte(d.tint.r), toByte(d.tint.g), toByte(d.tint.b), toByte(d.tint.a)};
  if (tint.a == 0) return;
  float amount = d.fillAmount > 0 ? std::min(d.fillAmount, 1.0f) : 0;  // NaN counts as empty
  FillMethod fill = d.fill;
  if (fill != FillMethod::None && amount >= 1) fill = FillMethod::None;
  if (fill != FillMethod::None && amount <= 0) return;

  if (fill == FillMethod::None) {
    const int flip = (fx ? 1 : 0) | (fy ? 2 : 0);
    const float cx = d.center.x, cy = height_ - d.center.y;
    if (sp->uniform && turnIndex(d.rotationDeg) == 0) {
      // One colour: a fill of the snapped rectangle, without touching the texture.
      const int iw = std::max(1, static_cast<int>(std::lround(w)));
      const int ih = std::max(1, static_cast<int>(std::lround(h)));
      SDL_Rect r{static_cast<int>(std::lround(cx - iw * 0.5f)),
                 static_cast<int>(std::lround(cy - ih * 0.5f)), iw, ih};
      const uint32_t c = sp->colour;
      const Uint8 a = static_cast<Uint8>(((c >> 24) * tint.a + 127) / 255);
      if (a == 0) return;
      this->fill(r, SDL_Color{static_cast<Uint8>(((c >> 16) & 0xFF) * tint.r / 255),
                              static_cast<Uint8>(((c >> 8) & 0xFF) * tint.g / 255),
                              static_cast<Uint8>((c & 0xFF) * tint.b / 255), a});
      return;
    }
    const std::string& name = d.sprite;
    // The game's own art may keep its large copies on disk too (see useDiskCache()).
    drawImage(
        sp, imageOf(*sp), sp->opaque, cx, cy, w, h, d.rotationDeg, flip, tint,
        [this, &name] {
          Sprite* unused = nullptr;
          return spriteTexture(name, &unused);
        },
        {}, diskCache_ ? &name : nullptr);
    return;
  }

  // An upright gauge is its picture cut: the bottom rows of a straight one blitted 1:1, a round
  // one as a copy cut to the wedge (one per step, kept like the other copies).
  if (finishedCopies_ && turnIndex(d.rotationDeg) == 0) {
    const int flip = (fx ? 1 : 0) | (fy ? 2 : 0);
    const int ih = std::max(1, static_cast<int>(std::lround(h)));
    ImageCut cut;
    if (fill == FillMethod::Vertical) {
      cut.rows = static_cast<int>(std::lround(amount * ih));
      if (cut.rows <= 0) return;
      if (cut.rows >= ih) cut.rows = -1;
    } else {
      cut.wedge = static_cast<int>(std::lround(amount * Finish::kWedgeSteps));
      if (cut.wedge <= 0) return;
      if (cut.wedge >= Finish::kWedgeSteps) cut.wedge = 0;
    }
    std::vector<DrawStep>* rec = record_;
    if (rec)
      rec->push_back({DrawStep::Gauge, static_cast<int>(std::lround(d.center.x - w / 2)),
                      static_cast<int>(std::lround(height_ - d.center.y - h / 2)),
                      static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)), tint.r,
                      tint.g, tint.b, tint.a, sp->opaque, fill == FillMethod::Radial360, amount});
    record_ = nullptr;  // one step: the gauge
    const bool drawn = drawImage(sp, imageOf(*sp), sp->opaque, d.center.x, height_ - d.center.y, w,
                                 h, d.rotationDeg, flip, tint, nullptr, cut);
    record_ = rec;
    if (drawn) return;
  }

  if (dry_) return;  // what follows only draws
  // Partial fills are textured triangles: the visible part as a polygon in the sprite's own
  // frame (centre origin, y up), with texture coordinates from where each corner lies.
  float hw = w / 2, hh = h / 2;
  std::vector<Vec2> poly;
  if (fill == FillMethod::Vertical) {
    // A fan from a point inside the filled part: the software renderer turns a two-triangle
    // quad into a plain (unturned) copy, which would lose the rotation of a turned gauge.
    float top = -hh + h * amount;
    poly = {{0, (top - hh) / 2}, {-hw, -hh}, {hw, -hh}, {hw, top}, {-hw, top}, {-hw, -hh}};
  } else {
    // Fan from the centre: 12 o'clock, every corner passed, then where the sweep ends.
    auto edgePoint = [&](float deg) {
      float dx = std::sin(deg * kDeg2Rad), dy = std::cos(deg * kDeg2Rad);
      float tx = std::fabs(dx) > 1e-6f ? hw / std::fabs(dx) : 1e30f;
      float ty = std::fabs(dy) > 1e-6f ? hh / std::fabs(dy) : 1e30f;
      float t = std::min(tx, ty);
      return Vec2{dx * t, dy * t};
    };
    float corner = std::atan2(hw, hh) / kDeg2Rad;
    float end = amount * 360;
    poly = {{0, 0}, {0, hh}};
    const float corners[4] = {corner, 180 - corner, 180 + corner, 360 - corner};
    const Vec2 cornerPts[4] = {{hw, hh}, {hw, -hh}, {-hw, -hh}, {-hw, hh}};
    for (int i = 0; i < 4; ++i)
      if (corners[i] < end) poly.push_back(cornerPts[i]);
    poly.push_back(edgePoint(end));
  }
  float ca = std::cos(d.rotationDeg * kDeg2Rad), sa = std::sin(d.rotationDeg * kDeg2Rad);
  std::vector<SDL_Vertex> verts;
  verts.reserve(poly.size());
  for (Vec2 p : poly) {
    float u = (p.x + hw) / w, v = (hh - p.y) / h;
    if (fx) u = 1 - u;
    if (fy) v = 1 - v;
    float sx = d.center.x + p.x * ca - p.y * sa;
    float sy = d.center.y + p.x * sa + p.y * ca;
    verts.push_back({{sx, height_ - sy}, tint, {u, v}});
  }
  std::vector<int> idx;
  for (size_t i = 1; i + 1 < verts.size(); ++i) idx.insert(idx.end(), {0, int(i), int(i + 1)});
  SDL_Texture* tex = spriteTexture(d.sprite, &sp);
  if (!tex) return;
  if (record_) {
    record_->push_back({DrawStep::Gauge, static_cast<int>(std::lround(d.center.x - w / 2)),
                        static_cast<int>(std::lround(height_ - d.center.y - h / 2)),
                        static_cast<int>(std::lround(w)), static_cast<int>(std::lround(h)), tint.r,
                        tint.g, tint.b, tint.a, sp->opaque, fill == FillMethod::Radial360, amount});
  }
  settleClear();
  SDL_RenderGeometry(soft_, tex, verts.data(), static_cast<int>(verts.size()), idx.data(),
                     static_cast<int>(idx.size()));
}

void Renderer::Impl::dryRun(const std::function<void()>& draws) {
  if (dry_) return draws();
  std::vector<DrawStep>* rec = record_;
  record_ = nullptr;
  dry_ = true;
  draws();
  dry_ = false;
  record_ = rec;
}

bool Renderer::Impl::dryRunFor(double seconds, const std::function<void()>& draws) {
  if (dry_ || !soft_) {
    dryRun(draws);
    return true;
  }
  MakeBudget budget(seconds);
  struct Hold {
    Impl& im;
    ~Hold() {
      im.budget_ = nullptr;
      im.variants_.setBudget(nullptr);
      im.text_.setBudget(nullptr);
    }
  } hold{*this};
  budget_ = &budget;
  variants_.setBudget(&budget);
  text_.setBudget(&budget);
  dryRun(draws);
  return !budget.left();
}

void Renderer::Impl::blit(SDL_Surface* img, bool opaque, SDL_Color tint, const SDL_Rect& dst,
                          int rows, const SDL_Color* asked) {
  if (dry_) return;
  // A backdrop copied over the whole frame paints every pixel the clear would (a frame's
  // clear cost as much as the copy itself).
  if (clearPending_ && opaque && tint.a == 255 && rows < 0 && !clipOn_ && dst.x <= 0 &&
      dst.y <= 0 && dst.x + img->w >= width_ && dst.y + img->h >= height_ && img->w == dst.w &&
      img->h == dst.h)
    clearPending_ = false;
  // Straight onto the frame with SDL's blitters: run-length encoded images are only used this
  // way. What the renderer has queued goes first, so the order of drawing is kept.
  settleClear();
  SDL_RenderFlush(soft_);
  // Run-length encoding pays off for pictures drawn frame after frame; one shown in a single
  // frame (most of what a start shows first) is drawn plain rather than encoded for nothing.
  if (!opaque && !SDL_HasSurfaceRLE(img)) {
    const auto firstFrame = reinterpret_cast<uintptr_t>(img->userdata);
    if (firstFrame == 0)
      img->userdata = reinterpret_cast<void*>(static_cast<uintptr_t>(frame_));
    else if (firstFrame != frame_)
      SDL_SetSurfaceRLE(img, 1);
  }
  SDL_SetSurfaceColorMod(img, tint.r, tint.g, tint.b);
  SDL_SetSurfaceAlphaMod(img, tint.a);
  SDL_SetSurfaceBlendMode(img, opaque && tint.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  SDL_Rect clip{clip_[0], clip_[1], clip_[2], clip_[3]};
  SDL_SetClipRect(surface_, clipOn_ ? &clip : nullptr);
  record(DrawStep::Copy, dst.x, dst.y, dst.w, dst.h, asked ? *asked : tint, opaque);
  if (rows >= 0) {  // the bottom rows only: a straight gauge
    if (rows == 0) return;
    const int skip = std::max(0, img->h - rows);
    SDL_Rect from{0, skip, img->w, img->h - skip};
    SDL_Rect r{dst.x, dst.y + skip, dst.w, dst.h - skip};
    SDL_BlitSurface(img, &from, surface_, &r);
    return;
  }
  SDL_Rect r = dst;  // SDL clips it in place
  SDL_BlitSurface(img, nullptr, surface_, &r);
}

void Renderer::Impl::drawRuns(const RunImage& img, SDL_Color tint, int x, int y, int rows) {
  if (dry_) return;
  if (clearPending_ && img.opaque() && tint.a == 255 && rows < 0 && !clipOn_ && x <= 0 && y <= 0 &&
      x + img.width() >= width_ && y + img.height() >= height_)
    clearPending_ = false;  // every pixel of the frame is about to be painted
  settleClear();
  SDL_RenderFlush(soft_);  // what was queued goes first
  RunImage::Clip clip{0, 0, width_, height_};
  if (clipOn_) {
    clip.x0 = std::max(clip.x0, clip_[0]);
    clip.y0 = std::max(clip.y0, clip_[1]);
    clip.x1 = std::min(clip.x1, clip_[0] + clip_[2]);
    clip.y1 = std::min(clip.y1, clip_[1] + clip_[3]);
  }
  if (rows >= 0) clip.y0 = std::max(clip.y0, y + img.height() - rows);  // a straight gauge
  record(DrawStep::Runs, x, y, img.width(), img.height(), tint, img.opaque());
  img.draw(static_cast<uint32_t*>(surface_->pixels), surface_->pitch / 4, clip, x, y,
           {tint.r, tint.g, tint.b, tint.a});
}

bool Renderer::Impl::drawImage(const void* src, const Picture& base, bool opaque, float cx,
                               float cy, float w, float h, float deg, int flip, SDL_Color tint,
                               const std::function<SDL_Texture*()>& fallback, const ImageCut& cut,
                               const std::string* diskName) {
  // Whole pixels: the size rounded, then the corner, so a sprite keeps its size as it moves.
  const float lim = static_cast<float>(kMaxSide);
  if (!(w < lim && h < lim && std::fabs(cx) < 4 * lim && std::fabs(cy) < 4 * lim)) return true;
  const int iw = std::max(1, static_cast<int>(std::lround(w)));
  const int ih = std::max(1, static_cast<int>(std::lround(h)));
  const int turn = turnIndex(deg);
  const SDL_Color white{255, 255, 255, 255};
  const bool tinted =
      finishedCopies_ && (tint.r != 255 || tint.g != 255 || tint.b != 255 || tint.a != 255);
  Finish finish;
  if (tinted)
    finish.tint = (static_cast<uint32_t>(tint.a) << 24) | (static_cast<uint32_t>(tint.r) << 16) |
                  (static_cast<uint32_t>(tint.g) << 8) | tint.b;
  if (turn == 0 && flip == 0 && iw == base.w && ih == base.h && cut.wedge == 0) {
    SDL_Rect r{static_cast<int>(std::lround(cx - iw * 0.5f)),
               static_cast<int>(std::lround(cy - ih * 0.5f)), iw, ih};
    if (base.runs) {
      drawRuns(*base.runs, tint, r.x, r.y, cut.rows);  // runs take a tint at full speed
    } else if (const VariantCache::Variant* t =
                   tinted ? variants_.get(src, base, opaque, iw, ih, 0, 0, frame_, finish)
                          : nullptr) {
      blit(t->surf, t->opaque, white, r, cut.rows, &tint);
    } else {
      blit(base.surf, opaque, tint, r, cut.rows);
    }
    return true;
  }
  // Off the frame entirely: nothing to build or draw.
  const float reach = 0.75f * (iw + ih);
  if (cx + reach < 0 || cy + reach < 0 || cx - reach > width_ || cy - reach > height_) return true;
  auto place = [&](const VariantCache::Variant* v) {
    return SDL_Rect{static_cast<int>(std::lround(cx - v->w * 0.5f)),
                    static_cast<int>(std::lround(cy - v->h * 0.5f)), v->w, v->h};
  };
  if (cut.wedge != 0) {
    finish.wedge = cut.wedge;
    const VariantCache::Variant* v =
        variants_.get(src, base, opaque, iw, ih, turn, flip, frame_, finish);
    if (!v) return false;
    blit(v->surf, v->opaque, white, place(v));
    return true;
  }
  if (const VariantCache::Variant* v =
          variants_.get(src, base, opaque, iw, ih, turn, flip, frame_, {}, diskName)) {
    const VariantCache::Variant* t =
        tinted ? variants_.get(src, base, opaque, iw, ih, turn, flip, frame_, finish) : nullptr;
    if (t)
      blit(t->surf, t->opaque, white, place(t), cut.rows, &tint);
    else
      blit(v->surf, v->opaque, tint, place(v), cut.rows);
    return true;
  }
  if (cut.rows >= 0) return false;
  if (dry_) return true;
  // No copy (far too large): let SDL stretch and turn it.
  SDL_Texture* tex = fallback ? fallback() : nullptr;
  if (!tex) return true;
  SDL_SetTextureColorMod(tex, tint.r, tint.g, tint.b);
  SDL_SetTextureAlphaMod(tex, tint.a);
  SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
  SDL_FRect dst{cx - w / 2, cy - h / 2, w, h};
  settleClear();
  int sdlFlip = (flip & 1 ? SDL_FLIP_HORIZONTAL : 0) | (flip & 2 ? SDL_FLIP_VERTICAL : 0);
  SDL_RenderCopyExF(soft_, tex, nullptr, &dst, -deg, nullptr,
                    static_cast<SDL_RendererFlip>(sdlFlip));
  return true;
}

void Renderer::Impl::drawRect(Rect r, Color c, bool filled) {
  if (!soft_ || dry_ || !std::isfinite(r.x) || !std::isfinite(r.y) || !std::isfinite(r.w) ||
      !std::isfinite(r.h))
    return;
  if (r.w < 0) {
    r.x += r.w;
    r.w = -r.w;
  }
  if (r.h < 0) {
    r.y += r.h;
    r.h = -r.h;
  }
  SDL_FRect fr{r.x, height_ - (r.y + r.h), r.w, r.h};
  if (filled && fr.w * fr.h >= 1024 && std::fabs(fr.x) < kMaxSide * 4 &&
      std::fabs(fr.y) < kMaxSide * 4 && fr.w < kMaxSide * 4 && fr.h < kMaxSide * 4) {
    // Whole pixels as SDL takes them (truncated), filled by fill().
    fill(SDL_Rect{static_cast<int>(fr.x), static_cast<int>(fr.y), static_cast<int>(fr.w),
                  static_cast<int>(fr.h)},
         SDL_Color{toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)});
    return;
  }
  settleClear();
  SDL_SetRenderDrawColor(soft_, toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a));
  record(DrawStep::Shape, static_cast<int>(fr.x), static_cast<int>(fr.y), static_cast<int>(fr.w),
         static_cast<int>(fr.h), SDL_Color{toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)});
  if (filled)
    SDL_RenderFillRectF(soft_, &fr);
  else
    SDL_RenderDrawRectF(soft_, &fr);
}

void Renderer::Impl::fill(const SDL_Rect& rect, SDL_Color c) {
  if (c.a == 0 || dry_) return;
  SDL_Rect r = rect;
  SDL_Rect frame{0, 0, width_, height_};
  SDL_Rect clip{clip_[0], clip_[1], clip_[2], clip_[3]};
  if (!SDL_IntersectRect(&r, &frame, &r)) return;
  if (clipOn_ && !SDL_IntersectRect(&r, &clip, &r)) return;
  settleClear();
  SDL_RenderFlush(soft_);  // what was queued goes first
  record(DrawStep::Fill, r.x, r.y, r.w, r.h, c);
  uint8_t* base = static_cast<uint8_t*>(surface_->pixels);
  const uint32_t src = (static_cast<uint32_t>(c.r) << 16) | (static_cast<uint32_t>(c.g) << 8) | c.b;
  if (c.a == 255) {
    SDL_FillRect(surface_, &r, src);
    return;
  }
  // SDL's blended fill goes pixel by pixel through a generic path; a large translucent cover
  // (a dimmed screen) is worth a span blend.
  for (int y = r.y; y < r.y + r.h; ++y)
    blendSpan(reinterpret_cast<uint32_t*>(base + static_cast<size_t>(y) * surface_->pitch) + r.x,
              r.w, src, c.a);
}

void Renderer::Impl::drawLine(Vec2 a, Vec2 b, Color c, float thickness) {
  if (!soft_ || dry_ || !finite(a) || !finite(b) || !std::isfinite(thickness)) return;
  settleClear();
  SDL_Color col{toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
  record(DrawStep::Shape, static_cast<int>(std::min(a.x, b.x)),
         static_cast<int>(height_ - std::max(a.y, b.y)), static_cast<int>(std::fabs(b.x - a.x)),
         static_cast<int>(std::fabs(b.y - a.y)), col);
  if (thickness <= 1) {
    SDL_SetRenderDrawColor(soft_, col.r, col.g, col.b, col.a);
    // A hair under the edge, so y = 10 lands in pixel row 10 like everything else.
    const float e = 1e-3f;
    SDL_RenderDrawLineF(soft_, a.x, height_ - a.y - e, b.x, height_ - b.y - e);
    return;
  }
  Vec2 dir = b - a;
  float len = dir.length();
  if (len <= 0) return;
  Vec2 n = Vec2{-dir.y, dir.x} * (thickness / 2 / len);
  Vec2 q[4] = {a + n, b + n, b - n, a - n};
  SDL_Vertex v[4];
  for (int i = 0; i < 4; ++i) v[i] = {{q[i].x, height_ - q[i].y}, col, {0, 0}};
  int idx[6] = {0, 1, 2, 0, 2, 3};
  SDL_RenderGeometry(soft_, nullptr, v, 4, idx, 6);
}

void Renderer::Impl::setClip(Rect r) {
  if (!soft_) return;
  long x0 = std::lround(r.x), x1 = std::lround(r.x + r.w);
  long y0 = std::lround(r.y), y1 = std::lround(r.y + r.h);
  if (x1 < x0) std::swap(x0, x1);
  if (y1 < y0) std::swap(y0, y1);
  SDL_Rect sr{static_cast<int>(x0), static_cast<int>(height_ - y1), static_cast<int>(x1 - x0),
              static_cast<int>(y1 - y0)};
  settleClear();  // a held clear keeps its place before the change of clip
  SDL_RenderSetClipRect(soft_, &sr);
  // Blits go straight to the surface (see blit()): they are clipped the same way, including
  // SDL's rule that an empty rectangle turns clipping off.
  clipOn_ = sr.w > 0 && sr.h > 0;
  clip_[0] = sr.x;
  clip_[1] = sr.y;
  clip_[2] = sr.w;
  clip_[3] = sr.h;
}

void Renderer::Impl::clearClip() {
  settleClear();
  if (soft_) SDL_RenderSetClipRect(soft_, nullptr);
  clipOn_ = false;
}

void Renderer::Impl::drawText(const std::string& utf8, Vec2 anchorPos, float pixelSize, Color c,
                              Align align, bool bold, float rotationDeg, Vec2 scale) {
  TextStyle st;
  st.align = align;
  st.bold = bold;
  st.rotationDeg = rotationDeg;
  st.scale = scale;
  drawText(utf8, anchorPos, pixelSize, c, st);
}

void Renderer::Impl::drawText(const std::string& utf8, Vec2 anchorPos, float pixelSize, Color c,
                              const TextStyle& st) {
  if (!soft_ || utf8.empty() || !(pixelSize >= 1) || !std::isfinite(pixelSize) ||
      !finite(anchorPos) || !finite(st.scale) || !std::isfinite(st.rotationDeg))
    return;
  int size = static_cast<int>(std::lround(std::min(pixelSize, 1000.0f)));
  std::vector<std::string> lines = splitLines(utf8);
  int outline = static_cast<int>(std::lround(std::clamp(st.outlinePx, 0.0f, 32.0f)));
  if (st.shadowOffset.x != 0 || st.shadowOffset.y != 0)
    drawTextLines(lines, anchorPos, size, st, st.shadowColor, outline, st.shadowOffset);
  if (outline > 0) drawTextLines(lines, anchorPos, size, st, st.outlineColor, outline, {0, 0});
  drawTextLines(lines, anchorPos, size, st, c, 0, {0, 0});
}

void Renderer::Impl::drawTextLines(const std::vector<std::string>& lines, Vec2 anchor, int size,
                                   const TextStyle& st, Color c, int outline, Vec2 offset) {
  Uint8 a = toByte(c.a);
  if (a == 0) return;
  const uint32_t rgb = (static_cast<uint32_t>(toByte(c.r)) << 16) |
                       (static_cast<uint32_t>(toByte(c.g)) << 8) | toByte(c.b);
  TextCache::Metrics fm;
  if (!text_.metrics(size, st.bold, &fm)) return;
  // Layout in SDL's y-down pixels relative to the anchor, before scaling.
  float lineSkip = static_cast<float>(fm.lineSkip);
  float blockH = fm.height + lineSkip * (lines.size() - 1);
  float top = 0;
  switch (st.valign) {
    case VAlign::Top:
      top = 0;
      break;
    case VAlign::Middle:
      top = -blockH / 2;
      break;
    case VAlign::Bottom:
      top = -blockH;
      break;
    case VAlign::Baseline:
      top = -static_cast<float>(fm.ascent);
      break;
  }
  float sx = std::fabs(st.scale.x), sy = std::fabs(st.scale.y);
  int flip = (st.scale.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (st.scale.y < 0 ? SDL_FLIP_VERTICAL : 0);
  float ax = anchor.x + offset.x, ay = height_ - (anchor.y + offset.y);
  for (size_t i = 0; i < lines.size(); ++i) {
    // Wholly off the frame even as wide as a line of these bytes could be: not rendered, read
    // or drawn (a menu's labels wait off the frame to slide in). Dry runs still make it.
    if (!dry_) {
      const float wide = (2.0f * size * static_cast<float>(lines[i].size()) + 2 * outline) * sx + 2;
      const float y0 = ay + (top + lineSkip * i - outline) * sy - 2;
      const float y1 = y0 + (fm.height + 2 * outline) * sy + 4;
      bool off;
      if (st.rotationDeg == 0) {
        off = ax + wide < 0 || ax - wide > width_ || y1 < 0 || y0 > height_;
      } else {
        const float reach = wide + std::max(std::fabs(y0 - ay), std::fabs(y1 - ay));
        off = ax + reach < 0 || ax - reach > width_ || ay + reach < 0 || ay - reach > height_;
      }
      if (off) continue;
    }
    const TextCache::Line* e = text_.line(lines[i], size, st.bold, outline, rgb, frame_);
    if (!e) continue;
    float lineW = static_cast<float>(e->w - 2 * outline);
    float left = st.align == Align::Left ? 0 : st.align == Align::Center ? -lineW / 2 : -lineW;
    float ox = left - outline, oy = top + lineSkip * i - outline;
    const float dx = ax + ox * sx, dy = ay + oy * sy, dw = e->w * sx, dh = e->h * sy;
    SDL_Color tint{255, 255, 255, a};
    int fl = (flip & SDL_FLIP_HORIZONTAL ? 1 : 0) | (flip & SDL_FLIP_VERTICAL ? 2 : 0);
    // The line's centre, turned about the anchor when the text is turned.
    float cx = dx + dw / 2, cy = dy + dh / 2;
    if (st.rotationDeg != 0) {
      const float r = st.rotationDeg * kDeg2Rad, ca = std::cos(r), sa = std::sin(r);
      const float vx = cx - ax, vy = cy - ay;  // y down: a counter-clockwise turn as seen
      cx = ax + vx * ca + vy * sa;
      cy = ay - vx * sa + vy * ca;
    }
    drawImage(e, Picture{e->surf, e->runs.empty() ? nullptr : &e->runs, e->w, e->h}, false, cx, cy,
              dw, dh, st.rotationDeg, fl, tint, nullptr);
  }
}

Vec2 Renderer::Impl::measureText(const std::string& utf8, float pixelSize, bool bold) const {
  return text_.measure(utf8, pixelSize, bold);
}

}  // namespace eng
