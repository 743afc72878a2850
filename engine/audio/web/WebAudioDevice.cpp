// WebAudioDevice: an AudioContext and an AudioWorkletNode (the processor in
// pondra-audio-worklet.js, which the page serves beside pondra.js). The page
// has no shared memory and no threads, so the mixer stays on the page's main
// thread and renders a bounded lead of blocks ahead, topped up on every
// animation frame and on every report of the processor, and posts them over
// the node's port; the processor plays them from a bounded queue and outputs
// silence when it runs dry. Where the browser has no AudioWorklet (or its
// module cannot load) the output is the older ScriptProcessorNode, which
// pulls the mixer on the main thread itself. The page's script sees the state
// in Module.pondraAudio.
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
  // context: null until made; framesPulled and peak: what the mixer gave;
  // played, playedPeak, underruns (times the output ran dry), starvedFrames
  // and droppedFrames: what the worklet's processor did with it; lead:
  // frames sent and not yet played.
  var state = Module.pondraAudio = {context: null, node: null, output: "", framesPulled: 0, peak: 0, state: "none",
                                    played: 0, playedPeak: 0, underruns: 0, starvedFrames: 0, droppedFrames: 0, lead: 0,
                                    underrunLog: [], closed: false, frame: 0, idle: 0};
  var ctx = null;
  // The mixer's next `frames`, interleaved, in the program's memory.
  var pull = function(frames) {
    var ptr = _pondra_audio_pull(frames);
    return ptr ? HEAPF32.subarray(ptr >> 2, (ptr >> 2) + 2 * frames) : null;
  };

  var useScriptProcessor = function() {
    var size = 256;
    while (size < bufferFrames && size < 16384) size *= 2;
    var node = ctx.createScriptProcessor(size, 0, 2);
    node.onaudioprocess = function(e) {
      var out = e.outputBuffer, n = out.length;
      var left = out.getChannelData(0), right = out.getChannelData(1);
      var block = pull(n);
      if (!block) { left.fill(0); right.fill(0); return; }
      for (var i = 0; i < n; i++) {
        left[i] = block[2 * i];
        right[i] = block[2 * i + 1];
        var a = Math.abs(block[2 * i]);
        if (a > state.peak) state.peak = a;
      }
      state.framesPulled += n;
      state.played += n;
      state.playedPeak = state.peak;
    };
    node.connect(ctx.destination);
    state.node = node;
    state.output = "script";
  };

  var useWorklet = function() {
    var node = new AudioWorkletNode(ctx, "pondra-output", {numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2]});
    // Blocks of 512 frames (11.6 ms at 44100 Hz); the lead four device
    // buffers (93 ms at 1024 frames), within 2048 and 8192 frames: enough for
    // a long frame of the game, short enough that a tap's sound follows it.
    // A page whose frames come later than that (a slow phone, a scene
    // loading) ran dry: each dry spell lengthens the lead by two blocks, up
    // to the most.
    var kBlock = 512, kMaxLead = 8192, lead = Math.min(kMaxLead, Math.max(2048, 4 * bufferFrames)), kPool = 16;
    var sent = 0, consumed = 0, pool = [];
    var topUp = function() {
      while (!state.closed && sent - consumed < lead) {
        var block = pull(kBlock);
        if (!block) break;
        var planar = pool.pop() || new Float32Array(2 * kBlock), peak = state.peak;
        for (var i = 0; i < kBlock; i++) {
          var l = block[2 * i], r = block[2 * i + 1];
          planar[i] = l;
          planar[kBlock + i] = r;
          var a = Math.max(Math.abs(l), Math.abs(r));
          if (a > peak) peak = a;
        }
        state.peak = peak;
        node.port.postMessage(planar, [planar.buffer]);
        sent += kBlock;
        state.framesPulled += kBlock;
      }
      state.lead = sent - consumed;
    };
    node.port.onmessage = function(e) {
      var r = e.data;
      consumed = r.consumed;
      state.played = r.played;
      // The last under-runs: when (the page's clock, ms, and the game's
      // frame where the page counts them) and how much silence each.
      if (r.underruns > state.underruns) {
        lead = Math.min(kMaxLead, lead + 2 * kBlock);
        state.leadTarget = lead;
        if (state.underrunLog.length >= 16) state.underrunLog.shift();
        state.underrunLog.push({at: Math.round(performance.now()), frame: Module.pondraFrames ? Module.pondraFrames.frames : 0,
                                frames: 0});
      }
      if (state.underrunLog.length) state.underrunLog[state.underrunLog.length - 1].frames += r.starved - state.starvedFrames;
      state.underruns = r.underruns;
      state.starvedFrames = r.starved;
      state.droppedFrames = r.dropped;
      if (r.peak > state.playedPeak) state.playedPeak = r.peak;
      for (var i = 0; i < r.spent.length; i++)
        if (pool.length < kPool && r.spent[i].byteLength === 8 * kBlock) pool.push(new Float32Array(r.spent[i]));
      topUp();
    };
    var tick = function() {
      if (state.closed) return;
      topUp();
      state.frame = requestAnimationFrame(tick);
    };
    node.connect(ctx.destination);
    state.node = node;
    state.output = "worklet";
    state.leadTarget = lead;
    tick();
  };

  // Making a context holds the page's thread for a while (tens of
  // milliseconds, more on a busy phone) and nothing can sound before the
  // first gesture anyway: it is made when the page asks for it
  // (Module.pondraAudioSoon, once the first screen shows) or inside the
  // first touch, click or key, whichever comes first.
  var make = function() {
    if (state.closed || ctx) return;
    try { ctx = new Context({sampleRate: sampleRate}); } catch (e) {
      try { ctx = new Context(); } catch (e2) { return; }
    }
    state.context = ctx;
    state.state = ctx.state;
    ctx.onstatechange = function() { state.state = ctx.state; };
    if (ctx.audioWorklet && typeof AudioWorkletNode === "function") {
      var fallBack = function() { if (!state.closed && !state.node) useScriptProcessor(); };
      ctx.audioWorklet.addModule("pondra-audio-worklet.js").then(function() {
        if (state.closed) return;
        try { useWorklet(); } catch (e) { fallBack(); }
      }, fallBack);
    } else {
      useScriptProcessor();
    }
    if (document.hidden) visibility();
  };
  Module.pondraAudioSoon = function() {
    if (ctx || state.closed || state.idle) return;
    var run = function() { state.idle = 0; make(); };
    state.idle = window.requestIdleCallback ? requestIdleCallback(run, {timeout: 1000}) : setTimeout(run, 100);
  };

  // Browsers start a page's audio only from a gesture: the context resumes
  // inside the first touch, click or key. A hidden page is quiet (the game
  // pauses): the context is suspended, and resumed when the page shows again
  // (or, where the browser refuses that, by the next touch).
  var resume = function() {
    make();
    if (ctx && ctx.state !== "running")
      ctx.resume().then(function() { state.state = ctx.state; }, function() {});
  };
  var hiddenWhileRunning = false;
  var visibility = function() {
    if (!ctx) return;
    if (document.hidden) {
      if (ctx.state === "running") { hiddenWhileRunning = true; ctx.suspend().catch(function() {}); }
    } else if (hiddenWhileRunning) {
      hiddenWhileRunning = false;
      resume();
    }
  };
  state.resume = resume;
  state.visibility = visibility;
  ["touchend", "mousedown", "keydown", "pointerup"].forEach(function(type) {
    document.addEventListener(type, resume, true);
  });
  document.addEventListener("visibilitychange", visibility);
  return 1;
});

EM_JS(void, pondra_audio_soon, (), {
  if (Module.pondraAudio && Module.pondraAudioSoon) Module.pondraAudioSoon();
});

EM_JS(void, pondra_audio_close, (), {
  var state = Module.pondraAudio;
  if (!state) return;
  state.closed = true;
  ["touchend", "mousedown", "keydown", "pointerup"].forEach(function(type) {
    document.removeEventListener(type, state.resume, true);
  });
  document.removeEventListener("visibilitychange", state.visibility);
  if (state.frame) cancelAnimationFrame(state.frame);
  if (state.idle) (window.cancelIdleCallback && window.requestIdleCallback ? cancelIdleCallback : clearTimeout)(state.idle);
  Module.pondraAudioSoon = null;
  if (state.node) {
    if (state.node.port) state.node.port.onmessage = null;
    else state.node.onaudioprocess = null;
    state.node.disconnect();
  }
  if (state.context) state.context.close();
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

void WebAudioDevice::MakeOutputSoon() { pondra_audio_soon(); }

std::unique_ptr<AudioDevice> CreateAudioDevice() { return std::make_unique<WebAudioDevice>(); }

}  // namespace engine
