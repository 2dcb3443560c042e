#pragma once
// Sound effects mixed by us on the back-end's sound device (a few voices of short mono clips need
// no more; a mixer library's decoders cost the game a tenth of a second at every start). The
// game never has to care whether a sound card exists: when none opens we say so once and carry on
// silently, still counting plays so tests can tell a sound fired.
//
// Module audio: may use no other engine module; the platform seam for the device, nothing else
// of the machine.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace plat {
class Platform;
class AudioDevice;
}  // namespace plat

namespace eng {

class Audio {
 public:
  Audio() = default;
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  // Opens the back-end's device. Without one (headless) none is opened and plays are still
  // counted; the desktop falls back to a silent driver when no device opens. Returns available().
  // `problem` (may be null) gets one line whenever the player will hear nothing although a window
  // is up, or when not even a silent device opened; it is cleared otherwise. Not being able to
  // play sound is never fatal: every call below keeps working.
  bool init(plat::Platform* platform, std::string* problem);
  void shutdown();

  // Stores a mono 44.1 kHz clip under `name`, replacing any earlier clip of that name. Clips may be
  // registered before init(); they are handed to the mixer when it opens.
  void registerClip(const std::string& name, std::vector<int16_t> monoSamples44k);
  // The same, with the samples made only when a device is open to hear them: headless runs
  // never pay for synthesis.
  void registerClipSource(const std::string& name, std::function<std::vector<int16_t>()> make);
  bool hasClip(const std::string& name) const { return clips_.count(name) != 0; }

  // Plays a registered clip once at `volume` (0..1, clamped). Counts the play even when muted or
  // silent. An unknown name plays nothing, is not counted, and leaves a line in lastProblem().
  void play(const std::string& name, float volume = 1);

  // One looping clip (music) beside the effects; a new one replaces it, "" stops it. While muted
  // it is remembered and starts when sound comes back.
  void loop(const std::string& name, float volume = 1);
  const std::string& looping() const { return loopName_; }

  // Everything mixed is scaled by this (0..1) and then passes a soft limiter, so that a pile of
  // loud effects rounds off instead of clipping.
  static constexpr float kMasterLevel = 0.55f;
  // Samples the mixer had to clip to full scale since it opened (the limiter keeps it at 0).
  long clippedSamples() const { return clipped_; }
  // What the mixer does to one summed sample (16-bit scale, any size).
  static int16_t master(float summed);

  // Muting stops what is playing and keeps new plays quiet.
  void setMuted(bool muted);
  bool muted() const { return muted_; }
  // Pausing holds what is playing where it is (the device stops asking for samples) until resumed.
  void setPaused(bool paused);
  bool paused() const { return paused_; }

  // True while the mixer is open (on a real device or on the dummy driver).
  bool available() const { return open_; }
  // Which audio driver the mixer runs on ("" when not open).
  const std::string& driver() const { return driver_; }

  int playCount(const std::string& name) const;
  int totalPlays() const { return totalPlays_; }
  const std::string& lastProblem() const { return lastProblem_; }

 private:
  struct Clip {
    std::vector<int16_t> samples;
    std::function<std::vector<int16_t>()> source;  // not made yet
  };
  void materialize(Clip& clip);
  struct Voice {
    const std::vector<int16_t>* samples = nullptr;
    size_t pos = 0;
    float volume = 0;
  };
  static constexpr int kVoices = 16;
  static void mix(void* self, int16_t* out, int n);
  void haltAll();
  void lock();
  void unlock();

  std::map<std::string, Clip> clips_;
  std::map<std::string, int> plays_;
  int totalPlays_ = 0;
  Voice voices_[kVoices];
  Voice music_;
  std::string loopName_;
  float loopVolume_ = 1;
  long clipped_ = 0;  // written by the mixer, under lock()
  std::vector<float> sum_;
  std::unique_ptr<plat::AudioDevice> device_;
  bool open_ = false;
  bool muted_ = false;
  bool paused_ = false;
  std::string driver_;
  std::string lastProblem_;
};

}  // namespace eng
