/*
 * Mixes up to sixteen one-shot voices and one looping music voice into 16-bit samples for the
 * platform's audio device. init() hands mix() to the device as its callback; play() and loop()
 * point voices at sample buffers held in clips_, and mix() reads and advances them. Both sides
 * share the voices and buffers, so while a device is open they change only under its lock. The
 * loop's name and volume outlive muting and shutdown, which lets the music be started again.
 */
#include "engine/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/platform.h"

namespace eng {

Audio::~Audio() {
  shutdown();
}

void Audio::lock() {
  if (device_) device_->lock();
}

void Audio::unlock() {
  if (device_) device_->unlock();
}

// With summed = 60000, x is 33000, about 10063 over the knee of 22937; the shoulder brings it to
// about 30460. The shoulder levels off at 32600, so the clamp is only a backstop.
int16_t Audio::master(float summed) {
  // Linear up to the knee, then a tanh shoulder that approaches but never reaches full scale.
  constexpr float kKnee = 0.7f * 32767, kTop = 32600;
  float x = summed * kMasterLevel;
  if (!std::isfinite(x)) x = 0;
  const float a = std::fabs(x);
  if (a > kKnee)
    x = std::copysign(kKnee + (kTop - kKnee) * std::tanh((a - kKnee) / (kTop - kKnee)), x);
  return static_cast<int16_t>(std::lround(std::clamp(x, -32767.0f, 32767.0f)));
}

void Audio::mix(void* self, int16_t* out, int n) {
  auto* a = static_cast<Audio*>(self);
  if (n <= 0) return;
  auto& sum = a->sum_;
  sum.assign(static_cast<size_t>(n), 0.0f);
  for (Voice& v : a->voices_) {
    if (!v.samples) continue;
    const auto& s = *v.samples;
    for (int i = 0; i < n && v.pos < s.size(); ++i, ++v.pos) sum[i] += s[v.pos] * v.volume;
    // A null samples pointer marks a voice as free, so a finished one drops out here and play()
    // can reuse it.
    if (v.pos >= s.size()) v.samples = nullptr;
  }
  if (Voice& m = a->music_; m.samples && !m.samples->empty()) {
    const auto& s = *m.samples;
    for (int i = 0; i < n; ++i) {
      // Wrapping before the read keeps the index in range, and a clip shorter than n repeats
      // within one call.
      if (m.pos >= s.size()) m.pos = 0;
      sum[i] += s[m.pos++] * m.volume;
    }
  }
  for (int i = 0; i < n; ++i) {
    out[i] = master(sum[i]);
    if (out[i] >= 32767 || out[i] <= -32767) ++a->clipped_;
  }
}

void Audio::loop(const std::string& name, float volume) {
  loopName_ = name;
  loopVolume_ = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  lock();
  // Cleared first, so an empty or unknown name, muting or a closed device all leave the music
  // silent.
  music_ = Voice{};
  if (!name.empty() && !muted_ && open_) {
    auto it = clips_.find(name);
    if (it == clips_.end())
      lastProblem_ = "audio: no clip named '" + name + "'";
    else if (!it->second.samples.empty())
      music_ = Voice{&it->second.samples, 0, loopVolume_};
  }
  unlock();
}

bool Audio::init(plat::Platform* platform, std::string* problem) {
  if (problem) problem->clear();
  if (open_) shutdown();
  if (!platform) return false;
  std::string why;
  device_ = platform->openAudio(&Audio::mix, this, &why);
  open_ = device_ != nullptr;
  if (device_) device_->pause(paused_);
  driver_ = device_ ? device_->driver() : "";
  // A windowed player on a silent driver hears nothing, so that deserves the line too, unless
  // the silent driver is the one that was asked for (nothing failed on the way to it).
  const bool silentForPlayer = !why.empty() && (!device_ || !device_->audible());
  if (silentForPlayer && problem)
    *problem = "audio: no sound device (" + why + "); playing silently";
  if (open_)
    for (auto& [name, clip] : clips_) materialize(clip);
  // Comes after the clips are made, because loop() starts nothing while a clip's samples are
  // empty.
  if (open_ && !loopName_.empty()) loop(loopName_, loopVolume_);
  return open_;
}

void Audio::materialize(Clip& clip) {
  if (!clip.source) return;
  // The samples are made before the lock is taken, so slow synthesis doesn't hold up the mixer;
  // only the move happens under it.
  auto samples = clip.source();
  clip.source = nullptr;
  lock();
  clip.samples = std::move(samples);
  unlock();
}

void Audio::registerClipSource(const std::string& name,
                               std::function<std::vector<int16_t>()> make) {
  lock();
  Clip& clip = clips_[name];
  // Voices on the old buffer are stopped before it is cleared, or they would go on reading
  // replaced data.
  for (Voice& v : voices_)
    if (v.samples == &clip.samples) v = Voice{};
  if (music_.samples == &clip.samples) music_ = Voice{};
  clip.samples.clear();
  clip.source = std::move(make);
  unlock();
  if (open_) materialize(clip);
}

void Audio::haltAll() {
  lock();
  for (Voice& v : voices_) v = Voice{};
  music_ = Voice{};
  unlock();
}

void Audio::shutdown() {
  device_.reset();  // the mixer stops before the voices go
  for (Voice& v : voices_) v = Voice{};
  music_ = Voice{};
  open_ = false;
  driver_.clear();
}

void Audio::registerClip(const std::string& name, std::vector<int16_t> monoSamples44k) {
  // A voice may be reading the old samples: swap them under the device lock.
  lock();
  Clip& clip = clips_[name];
  for (Voice& v : voices_)
    if (v.samples == &clip.samples) v = Voice{};
  if (music_.samples == &clip.samples) music_ = Voice{};
  clip.samples = std::move(monoSamples44k);
  clip.source = nullptr;
  unlock();
}

void Audio::play(const std::string& name, float volume) {
  auto it = clips_.find(name);
  if (it == clips_.end()) {
    lastProblem_ = "audio: no clip named '" + name + "'";
    return;
  }
  ++plays_[name];
  ++totalPlays_;
  if (muted_ || !open_ || it->second.samples.empty()) return;
  const float v = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  if (v <= 0) return;
  lock();
  // A free voice, or the one furthest through its clip.
  Voice* pick = nullptr;
  for (Voice& voice : voices_)
    if (!voice.samples) {
      pick = &voice;
      break;
    }
  // With every voice busy, the one with the most samples played gives way: position 9000 loses to
  // 500, whatever the clip lengths.
  if (!pick) {
    pick = &voices_[0];
    for (Voice& voice : voices_)
      if (voice.pos > pick->pos) pick = &voice;
  }
  *pick = Voice{&it->second.samples, 0, v};
  unlock();
}

void Audio::setMuted(bool muted) {
  const bool was = muted_;
  muted_ = muted;
  if (muted_ && open_) haltAll();
  // loop() builds a fresh voice, so the music restarts from its beginning.
  if (was && !muted_) loop(loopName_, loopVolume_);  // the music comes back with the sound
}

void Audio::setPaused(bool paused) {
  // Kept even without a device; init() applies it to the one it opens.
  paused_ = paused;
  if (device_) device_->pause(paused_);
}

int Audio::playCount(const std::string& name) const {
  auto it = plays_.find(name);
  return it == plays_.end() ? 0 : it->second;
}

}  // namespace eng
