#include "platform/audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace eng {
namespace {

// Wraps mono 16-bit samples in a WAV header so SDL_mixer converts them to whatever format the device
// actually opened with; that saves us from tracking the device format ourselves.
std::vector<uint8_t> wavBytes(const std::vector<int16_t>& samples) {
  const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  std::vector<uint8_t> out(44 + static_cast<size_t>(dataBytes));
  size_t at = 0;
  auto tag = [&](const char* t) {
    for (int i = 0; i < 4; ++i) out[at++] = static_cast<uint8_t>(t[i]);
  };
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at++] = static_cast<uint8_t>(v >> (8 * i));
  };
  auto u16 = [&](uint16_t v) {
    out[at++] = static_cast<uint8_t>(v);
    out[at++] = static_cast<uint8_t>(v >> 8);
  };
  tag("RIFF");
  u32(36 + dataBytes);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);          // PCM
  u16(1);          // mono
  u32(44100);      // rate
  u32(44100 * 2);  // bytes per second
  u16(2);          // block align
  u16(16);         // bits
  tag("data");
  u32(dataBytes);
  for (int16_t s : samples) u16(static_cast<uint16_t>(s));
  return out;
}

std::string sdlError() {
  const char* e = SDL_GetError();
  return (e && *e) ? e : "unknown error";
}

}  // namespace

Audio::~Audio() { shutdown(); }

bool Audio::openMixer(std::string* why) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    *why = sdlError();
    return false;
  }
  sdlAudioUp_ = true;
  if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
    *why = Mix_GetError();
    if (why->empty()) *why = sdlError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudioUp_ = false;
    return false;
  }
  Mix_AllocateChannels(16);
  open_ = true;
  const char* d = SDL_GetCurrentAudioDriver();
  driver_ = d ? d : "";
  return true;
}

bool Audio::init(bool headless, std::string* problem) {
  if (problem) problem->clear();
  if (open_) shutdown();
  if (headless && !std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 0);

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
    *problem = "audio: no sound device (" + (firstWhy.empty() ? why : firstWhy) +
               "); playing silently";
  }
  if (ok) {
    for (auto& [name, clip] : clips_) loadChunk(clip);
  }
  return ok;
}

void Audio::freeChunks() {
  for (auto& [name, clip] : clips_) {
    if (clip.chunk) Mix_FreeChunk(clip.chunk);  // also halts any channel still playing it
    clip.chunk = nullptr;
  }
}

void Audio::shutdown() {
  if (open_) {
    Mix_HaltChannel(-1);
    freeChunks();
    Mix_CloseAudio();
    open_ = false;
  }
  if (sdlAudioUp_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    sdlAudioUp_ = false;
  }
  driver_.clear();
}

void Audio::loadChunk(Clip& clip) {
  if (clip.chunk) {
    Mix_FreeChunk(clip.chunk);
    clip.chunk = nullptr;
  }
  if (!open_ || clip.samples.empty()) return;
  std::vector<uint8_t> wav = wavBytes(clip.samples);
  SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size()));
  if (!rw) return;
  clip.chunk = Mix_LoadWAV_RW(rw, 1);  // the chunk keeps its own converted copy
  if (!clip.chunk) lastProblem_ = "audio: could not convert a clip (" + sdlError() + ")";
}

void Audio::registerClip(const std::string& name, std::vector<int16_t> monoSamples44k) {
  Clip& clip = clips_[name];
  clip.samples = std::move(monoSamples44k);
  loadChunk(clip);
}

void Audio::play(const std::string& name, float volume) {
  auto it = clips_.find(name);
  if (it == clips_.end()) {
    lastProblem_ = "audio: no clip named '" + name + "'";
    return;
  }
  ++plays_[name];
  ++totalPlays_;
  if (muted_ || !open_ || !it->second.chunk) return;
  const float v = std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 0.0f;
  const int mixVolume = static_cast<int>(std::lround(v * MIX_MAX_VOLUME));
  if (mixVolume <= 0) return;
  // Pick the channel first so its volume is right from the very first sample.
  int channel = Mix_GroupAvailable(-1);
  if (channel < 0) channel = Mix_GroupOldest(-1);
  if (channel < 0) return;
  Mix_Volume(channel, mixVolume);
  Mix_PlayChannel(channel, it->second.chunk, 0);
}

void Audio::setMuted(bool muted) {
  muted_ = muted;
  if (muted_ && open_) Mix_HaltChannel(-1);
}

int Audio::playCount(const std::string& name) const {
  auto it = plays_.find(name);
  return it == plays_.end() ? 0 : it->second;
}

}  // namespace eng
