#include "engine/audio/audio.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace eng {
namespace {

std::string sdlError() {
  const char* e = SDL_GetError();
  return (e && *e) ? e : "unknown error";
}

}  // namespace

Audio::~Audio() {
  shutdown();
}

void Audio::mixCallback(void* self, uint8_t* stream, int len) {
  auto* a = static_cast<Audio*>(self);
  auto* out = reinterpret_cast<int16_t*>(stream);
  const int n = len / 2;
  std::memset(stream, 0, static_cast<size_t>(len));
  for (Voice& v : a->voices_) {
    if (!v.samples) continue;
    const auto& s = *v.samples;
    for (int i = 0; i < n && v.pos < s.size(); ++i, ++v.pos) {
      const int mixed = out[i] + static_cast<int>(s[v.pos] * v.volume);
      out[i] = static_cast<int16_t>(std::clamp(mixed, -32768, 32767));
    }
    if (v.pos >= s.size()) v.samples = nullptr;
  }
}

bool Audio::openMixer(std::string* why) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *why = sdlError();
    return false;
  }
  sdlAudioUp_ = true;
  SDL_AudioSpec want{};
  want.freq = 44100;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;  // ~12 ms: effects start promptly
  want.callback = &Audio::mixCallback;
  want.userdata = this;
  // SDL converts to whatever the device really takes, so the callback always mixes mono 16-bit.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (device_ == 0) {
    *why = sdlError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudioUp_ = false;
    return false;
  }
  SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
  open_ = true;
  const char* d = SDL_GetCurrentAudioDriver();
  driver_ = d ? d : "";
  return true;
}

bool Audio::init(bool headless, std::string* problem) {
  if (problem) problem->clear();
  if (open_) shutdown();
  // Headless nobody listens: plays are counted, no device is opened (a dummy device would only
  // cost a thread and a wait at exit).
  if (headless) return false;

  std::string why;
  bool ok = openMixer(&why);
  std::string firstWhy = why;
  if (!ok && !headless) {
    // No usable device: fall back to the dummy driver just for this open, so the rest of SDL keeps
    // whatever driver choice the player's environment asked for.
    const char* old = std::getenv("SDL_AUDIODRIVER");
    std::string saved = old ? old : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ok = openMixer(&why);
    if (old) {
      setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
      unsetenv("SDL_AUDIODRIVER");
    }
  }
  // A windowed player on the dummy driver hears nothing, so that deserves the line too.
  const bool silentForPlayer = !ok || (!headless && driver_ == "dummy");
  if (silentForPlayer && problem) {
    *problem =
        "audio: no sound device (" + (firstWhy.empty() ? why : firstWhy) + "); playing silently";
  }
  if (ok)
    for (auto& [name, clip] : clips_) materialize(clip);
  return ok;
}

void Audio::materialize(Clip& clip) {
  if (!clip.source) return;
  auto samples = clip.source();
  clip.source = nullptr;
  if (device_) SDL_LockAudioDevice(device_);
  clip.samples = std::move(samples);
  if (device_) SDL_UnlockAudioDevice(device_);
}

void Audio::registerClipSource(const std::string& name,
                               std::function<std::vector<int16_t>()> make) {
  if (device_) SDL_LockAudioDevice(device_);
  Clip& clip = clips_[name];
  for (Voice& v : voices_)
    if (v.samples == &clip.samples) v = Voice{};
  clip.samples.clear();
  clip.source = std::move(make);
  if (device_) SDL_UnlockAudioDevice(device_);
  if (open_) materialize(clip);
}

void Audio::haltAll() {
  if (device_) SDL_LockAudioDevice(device_);
  for (Voice& v : voices_) v = Voice{};
  if (device_) SDL_UnlockAudioDevice(device_);
}

void Audio::shutdown() {
  if (open_) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    for (Voice& v : voices_) v = Voice{};
    open_ = false;
  }
  if (sdlAudioUp_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudioUp_ = false;
  }
  driver_.clear();
}

void Audio::registerClip(const std::string& name, std::vector<int16_t> monoSamples44k) {
  // A voice may be reading the old samples: swap them under the device lock.
  if (device_) SDL_LockAudioDevice(device_);
  Clip& clip = clips_[name];
  for (Voice& v : voices_)
    if (v.samples == &clip.samples) v = Voice{};
  clip.samples = std::move(monoSamples44k);
  clip.source = nullptr;
  if (device_) SDL_UnlockAudioDevice(device_);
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
  SDL_LockAudioDevice(device_);
  // A free voice, or the one furthest through its clip.
  Voice* pick = nullptr;
  for (Voice& voice : voices_)
    if (!voice.samples) {
      pick = &voice;
      break;
    }
  if (!pick) {
    pick = &voices_[0];
    for (Voice& voice : voices_)
      if (voice.pos > pick->pos) pick = &voice;
  }
  *pick = Voice{&it->second.samples, 0, v};
  SDL_UnlockAudioDevice(device_);
}

void Audio::setMuted(bool muted) {
  muted_ = muted;
  if (muted_ && open_) haltAll();
}

void Audio::setPaused(bool paused) {
  paused_ = paused;
  if (device_) SDL_PauseAudioDevice(device_, paused_ ? 1 : 0);
}

int Audio::playCount(const std::string& name) const {
  auto it = plays_.find(name);
  return it == plays_.end() ? 0 : it->second;
}

}  // namespace eng
