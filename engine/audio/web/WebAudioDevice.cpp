// WebAudioDevice: an AudioContext and a ScriptProcessorNode (an audio
// worklet would need threads or a second module); its onaudioprocess splits
// the mixer's interleaved block into the two output channels. The page's
// script sees the state in Module.pondraAudio.
#include "engine/audio/web/WebAudioDevice.h"

#include <emscripten.h>

#include <algorithm>

namespace {
engine::WebAudioDevice* openDevice = nullptr;  // the page has one output
}

extern "C" EMSCRIPTEN_KEEPALIVE float* pondra_audio_pull(int frames) {
  return openDevice ? openDevice->PullBlock(frames) : nullptr;
}

// clang-format off
EM_JS(int, pondra_audio_open, (int sampleRate, int bufferFrames), {
  var Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return 0;
  var ctx = Module.pondraAudioContext;  // made by the page while the program loaded (web/page_start.js)
  Module.pondraAudioContext = null;
  if (ctx && (ctx.sampleRate !== sampleRate || ctx.state === "closed")) { if (ctx.state !== "closed") ctx.close(); ctx = null; }
  if (!ctx) { try { ctx = new Context({sampleRate: sampleRate}); } catch (e) { ctx = new Context(); } }
  var size = 256;
  while (size < bufferFrames && size < 16384) size *= 2;
  var node = ctx.createScriptProcessor(size, 0, 2);
  var state = Module.pondraAudio = {context: ctx, node: node, framesPulled: 0, peak: 0, state: ctx.state};
  node.onaudioprocess = function(e) {
    var out = e.outputBuffer, n = out.length;
    var left = out.getChannelData(0), right = out.getChannelData(1);
    var ptr = _pondra_audio_pull(n);
    if (!ptr) { left.fill(0); right.fill(0); return; }
    var block = HEAPF32.subarray(ptr >> 2, (ptr >> 2) + 2 * n);
    for (var i = 0; i < n; i++) {
      left[i] = block[2 * i];
      right[i] = block[2 * i + 1];
      var a = Math.abs(block[2 * i]);
      if (a > state.peak) state.peak = a;
    }
    state.framesPulled += n;
  };
  node.connect(ctx.destination);
  var resume = function() {
    if (ctx.state !== "running") ctx.resume().then(function() { state.state = ctx.state; });
  };
  state.resume = resume;
  ["touchend", "mousedown", "keydown", "pointerup"].forEach(function(type) {
    document.addEventListener(type, resume, true);
  });
  ctx.onstatechange = function() { state.state = ctx.state; };
  return 1;
});

EM_JS(void, pondra_audio_close, (), {
  var state = Module.pondraAudio;
  if (!state) return;
  ["touchend", "mousedown", "keydown", "pointerup"].forEach(function(type) {
    document.removeEventListener(type, state.resume, true);
  });
  state.node.onaudioprocess = null;
  state.node.disconnect();
  state.context.close();
  Module.pondraAudio = null;
});
// clang-format on

namespace engine {

bool WebAudioDevice::Open(int sampleRate, int bufferFrames, Pull pull, std::string* error) {
  Close();
  if (openDevice) {
    if (error) *error = "the page's audio output is in use";
    return false;
  }
  if (!pondra_audio_open(sampleRate, bufferFrames)) {
    if (error) *error = "the browser has no Web Audio";
    return false;
  }
  pull_ = std::move(pull);
  open_ = true;
  openDevice = this;
  return true;
}

void WebAudioDevice::Close() {
  if (!open_) return;
  pondra_audio_close();
  open_ = false;
  if (openDevice == this) openDevice = nullptr;
  pull_ = nullptr;
}

float* WebAudioDevice::PullBlock(int frames) {
  frames = std::clamp(frames, 1, 16384);
  block_.assign(size_t(frames) * 2, 0.0f);
  if (pull_) pull_(block_.data(), frames);
  return block_.data();
}

std::unique_ptr<AudioDevice> CreateAudioDevice() { return std::make_unique<WebAudioDevice>(); }

}  // namespace engine
