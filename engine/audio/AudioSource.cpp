// AudioSource: maps the source's operations onto its voice group.
#include "engine/audio/AudioSource.h"

#include "engine/audio/AudioSystem.h"

#include <algorithm>

namespace engine {

// Turns the source's operations into calls on one voice group of the mixer. Mixer() makes the
// group on first need and pushes the stored settings into it; setters called before that only
// store their value. The ids group_ and voice_ belong to the mixer behind the weak mixer_ and are
// used only once it locks. A copy leaves these at their defaults, so it gets a group of its own.
AudioSource::AudioSource(const AudioSource& other)
    : Component(other),
      spatialBlend(other.spatialBlend),
      clip_(other.clip_),
      loop_(other.loop_),
      volume_(other.volume_),
      mute_(other.mute_) {}

AudioSource::~AudioSource() {
  if (auto m = mixer_.lock()) m->DestroyGroup(group_);
}

AudioSystem* AudioSource::System() const {
  return gameObject() ? world().Get<AudioSystem>() : nullptr;
}

std::shared_ptr<AudioMixer> AudioSource::Mixer() {
  if (auto m = mixer_.lock()) return m;
  auto* system = System();
  if (!system) return nullptr;
  auto m = system->sharedMixer();
  mixer_ = m;
  group_ = m->CreateGroup();
  // An id left from a mixer that has gone means nothing in this one.
  voice_ = 0;
  m->SetGroupVolume(group_, volume_);
  m->SetGroupMute(group_, mute_);
  m->SetGroupPaused(group_, paused_);
  return m;
}

void AudioSource::Report(AudioEvent::Kind kind, const AudioClipPtr& clip, double at) {
  if (auto* system = System())
    system->Notify({kind, this, clip ? clip->name() : std::string(), at});
}

void AudioSource::SetLoop(bool loop) {
  loop_ = loop;
  if (auto m = mixer_.lock()) m->SetVoiceLoop(voice_, loop);
}

void AudioSource::SetVolume(float volume) {
  volume_ = std::clamp(volume, 0.0f, 1.0f);
  if (auto m = mixer_.lock()) m->SetGroupVolume(group_, volume_);
}

void AudioSource::SetMute(bool mute) {
  mute_ = mute;
  if (auto m = mixer_.lock()) {
    m->SetGroupMute(group_, mute);
    Report(mute ? AudioEvent::Kind::Mute : AudioEvent::Kind::Unmute, clip_, m->dspTime());
  }
}

bool AudioSource::isPlaying() const {
  auto m = mixer_.lock();
  return m && !paused_ && m->IsVoiceActive(voice_);
}

void AudioSource::Play() {
  auto m = Mixer();
  PlayScheduled(m ? m->dspTime() : 0.0);
}

void AudioSource::PlayScheduled(double audioClockTime) {
  auto m = Mixer();
  if (!m) return;
  // A time already past becomes the next frame to mix: 0.5 s at 44100 Hz is frame 22050, but with
  // 30000 frames mixed the start, and the reported time, use 30000.
  long long start = std::max(m->FrameAt(audioClockTime), m->framesMixed());
  if (voice_) {
    // The group resumes just below, so a paused track left until `start` would be heard again in
    // between.
    if (paused_) m->StopVoice(voice_);
    else m->StopVoiceAt(voice_, start);
  }
  if (paused_) {
    paused_ = false;
    m->SetGroupPaused(group_, false);
  }
  // Volume 1, because the group already applies volume_.
  voice_ = m->StartVoice({clip_, group_, 1.0f, loop_, start});
  Report(AudioEvent::Kind::Play, clip_, double(start) / m->sampleRate());
}

void AudioSource::Pause() {
  auto m = Mixer();
  if (!m) return;
  paused_ = true;
  m->SetGroupPaused(group_, true);
  Report(AudioEvent::Kind::Pause, clip_, m->dspTime());
}

void AudioSource::UnPause() {
  auto m = Mixer();
  if (!m) return;
  paused_ = false;
  m->SetGroupPaused(group_, false);
  Report(AudioEvent::Kind::UnPause, clip_, m->dspTime());
}

void AudioSource::Stop() {
  StopVoices();
  if (auto m = mixer_.lock()) Report(AudioEvent::Kind::Stop, clip_, m->dspTime());
}

void AudioSource::PlayOneShot(AudioClipPtr clip, float volumeScale) {
  if (!clip) return;
  auto m = Mixer();
  if (!m) return;
  // The id is not kept, so a one-shot is reached only through its group and never replaces the
  // track.
  m->StartVoice({clip, group_, volumeScale, false, m->framesMixed()});
  Report(AudioEvent::Kind::OneShot, clip, m->dspTime());
}

void AudioSource::OnDisable() { StopVoices(); }

void AudioSource::OnDestroy() {
  StopVoices();
  if (auto m = mixer_.lock()) m->DestroyGroup(group_);
  // Keeps the destructor from destroying the same group again.
  mixer_.reset();
}

void AudioSource::StopVoices() {
  auto m = mixer_.lock();
  if (!m) return;
  m->StopGroup(group_);
  voice_ = 0;
  // A pause must not outlive the voices, or the next one-shot would wait in a paused group.
  if (paused_) {
    paused_ = false;
    m->SetGroupPaused(group_, false);
  }
}

}  // namespace engine
