// SoundManager: catalogue filling, music and effect requests, sound traces.
#include "game/core/SoundManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/base/Log.h"
#include "engine/core/World.h"

namespace Kavuri::Pondra {
namespace {

using Catalogue = std::unordered_map<std::string, engine::AudioClipPtr>;

// Adds the entries in order; a repeated id is an error that ends the filling
// there. False when that happened.
bool Fill(Catalogue& dic, const std::vector<SoundManager::Sound>& list) {
  for (const auto& sound : list) {
    // On a repeated id, emplace leaves the stored entry alone, so the first clip wins. With the
    // ids a, b, a, c the catalogue ends up holding a and b, and c is never reached.
    if (!dic.emplace(sound.id, sound.clip).second) {
      engine::Log::Error("SoundManager: the id \"" + sound.id + "\" is in the catalogue twice; the entries from it on are not registered");
      return false;
    }
  }
  return true;
}

// Uses find, not the index operator, so asking for an unknown id adds no entry. Null comes back
// for an unknown id and also for one registered without a clip; callers cannot tell the two apart.
engine::AudioClipPtr Lookup(const Catalogue& dic, const std::string& id) {
  auto it = dic.find(id);
  return it == dic.end() ? nullptr : it->second;
}

}  // namespace

engine::AudioClipPtr SoundManager::GetBgmAudioClip(const std::string& id) const { return Lookup(bgmDic, id); }

engine::AudioClipPtr SoundManager::GetSoundAudioClip(const std::string& id) const { return Lookup(soundDic, id); }

void SoundManager::Awake() {
  // Fetched before Start runs initSE, which puts a second AudioSource on this same object.
  bgmAudioSource = GetComponent<engine::AudioSource>();
  // The music catalogue stays empty when the effects' filling failed.
  if (Fill(soundDic, sounds)) Fill(bgmDic, bgms);
}

void SoundManager::Start() { initSE(); }

void SoundManager::initSE() {
  // Each call adds another component, so initSE is meant to run once, from Start.
  auto* source = gameObject()->AddComponent<engine::AudioSource>();
  source->spatialBlend = 0;
  seAudioSource = source;
}

void SoundManager::playBGM(const std::string& id, float delay) {
  engine::Log::Info("playBGM:" + id);
  auto clip = Lookup(bgmDic, id);
  auto* source = bgmAudioSource.get();
  if (!source) return;
  // Compares clips, not ids. Returning here keeps the volume, the schedule and bgmId as they are,
  // and writes no trace.
  if (source->clip() == clip && source->isPlaying()) return;
  source->SetClip(clip);
  source->SetLoop(true);
  source->SetVolume(normalVolume.In(world()));
  // On the audio clock, so the game's time scale does not stretch the wait.
  auto* audio = world().Get<engine::AudioSystem>();
  // With the audio clock at 12.0 and a delay of 0.5 the music is scheduled for 12.5; without an
  // audio system the time is the delay alone.
  double at = (audio ? audio->dspTime() : 0.0) + double(delay);
  source->PlayScheduled(at);
  // Kept for the traces of the later stop, pause and mute calls, which take no id. Stopping does
  // not clear it.
  bgmId = id;
  world().Trace("sound", {{"op", "bgm_play"}, {"id", id}, {"at", at}});
}

void SoundManager::stopBGM() {
  engine::Log::Info("stopBGM");
  if (auto* source = bgmAudioSource.get()) {
    source->Stop();
    TraceSound("bgm_stop", bgmId);
  }
}

void SoundManager::pauseBGM() {
  engine::Log::Info("pauseBGM");
  if (auto* source = bgmAudioSource.get()) {
    source->Pause();
    TraceSound("bgm_pause", bgmId);
  }
}

void SoundManager::unpauseBGM() {
  engine::Log::Info("UnPauseBGM");
  if (auto* source = bgmAudioSource.get()) {
    source->UnPause();
    TraceSound("bgm_unpause", bgmId);
  }
}

void SoundManager::muteBGM() {
  if (auto* source = bgmAudioSource.get()) {
    source->SetMute(true);
    TraceSound("bgm_mute", bgmId);
  }
}

void SoundManager::unmuteBGM() {
  if (auto* source = bgmAudioSource.get()) {
    source->SetMute(false);
    TraceSound("bgm_unmute", bgmId);
  }
}

void SoundManager::playSE(const std::string& id, float volume) {
  if (!isSEOn) return;
  auto* source = seAudioSource.get();
  if (!source) return;  // before the first frame there is no effects source
  source->SetVolume(volume);
  source->PlayOneShot(Lookup(soundDic, id));
  TraceSound("se_play", id);
}

void SoundManager::playSEDelay(const std::string& id, float delaySec, float volume) {
  // A request made while the switch is off is dropped here, even if the switch would be on again
  // by the end of the delay.
  if (!isSEOn) return;
  StartTask(PlaySEAfter(id, delaySec, volume));
}

// Takes the id by value: the coroutine resumes after the caller has returned, when a reference
// could dangle.
engine::Task SoundManager::PlaySEAfter(std::string id, float delaySec, float volume) {
  co_await engine::WaitSeconds{delaySec};
  if (isSEOn) playSE(id, volume);
}

void SoundManager::TraceSound(const char* op, const std::string& id) {
  world().Trace("sound", {{"op", op}, {"id", id}});
}

}  // namespace Kavuri::Pondra
