// BrowserSounds: the page's script fetches the manifest once per source,
// then every sound's file, decodes it through one OfflineAudioContext at
// 44100 Hz (the browser resamples Opus's 48 kHz; the decoding runs off the
// page's thread), converts it to 16-bit samples in slices between the page's
// frames, trims or pads it to the manifest's length, and writes the WAV with
// FS.writeFile (the file system keeps the array it is given). Each sound's end comes back through
// pondra_sounds_ended; the request's callback runs when the last one has.
// Timings per sound are kept for the page in Module.pondraSounds.decoded.
#include "engine/audio/web/BrowserSounds.h"

#include <emscripten.h>

#include <map>
#include <vector>
#include <utility>

namespace {

struct Pending {
  std::vector<engine::BrowserSounds::Sound> sounds;
  std::vector<bool> ended;
  size_t remaining = 0;
  engine::BrowserSounds::Done done;
};

std::map<int, Pending>& PendingRequests() {
  static std::map<int, Pending> pending;
  return pending;
}

}  // namespace

// Room for a sound's error text, written by the page's script before it
// calls pondra_sounds_ended (so the script needs no allocator of its own).
extern "C" EMSCRIPTEN_KEEPALIVE char* pondra_sounds_text(int bytes) {
  static std::vector<char> text;
  text.assign(size_t(bytes > 0 ? bytes : 1), '\0');
  return text.data();
}

extern "C" EMSCRIPTEN_KEEPALIVE void pondra_sounds_ended(int request, int index, int ok, int channels, int frames,
                                                         double milliseconds, const char* error) {
  auto& pending = PendingRequests();
  auto it = pending.find(request);
  if (it == pending.end() || index < 0 || size_t(index) >= it->second.sounds.size() || it->second.ended[index]) return;
  Pending& p = it->second;
  p.ended[index] = true;
  auto& s = p.sounds[size_t(index)];
  s.ok = ok != 0;
  s.channels = channels;
  s.frames = frames;
  s.milliseconds = milliseconds;
  s.error = error ? error : "";
  if (--p.remaining > 0) return;
  Pending finished = std::move(p);
  pending.erase(it);
  if (finished.done) finished.done(finished.sounds);
}

// clang-format off
EM_JS(void, pondra_sounds_start, (int request, int reserve, const char* sourceText, const char* folderText,
                                  const char* idsText), {
  var source = UTF8ToString(sourceText);
  var folder = UTF8ToString(folderText);
  var ids = UTF8ToString(idsText).split(String.fromCharCode(10));
  var base = source === "" || source.endsWith("/") ? source : source + "/";
  while (folder.length > 1 && folder.endsWith("/")) folder = folder.slice(0, -1);
  var S = Module.pondraSounds = Module.pondraSounds || {manifests: {}, decoded: {}};
  var started = performance.now();

  var left = ids.length;
  var end = function(index, ok, channels, frames, error) {
    if (--left === 0) context = null;
    var text = error ? String(error) : "";
    var size = lengthBytesUTF8(text) + 1;
    var ptr = _pondra_sounds_text(size);
    stringToUTF8(text, ptr, size);
    _pondra_sounds_ended(request, index, ok ? 1 : 0, channels, frames, performance.now() - started, ptr);
  };
  // A 16-bit PCM WAV of `frames` frames, silent until filled.
  var wav = function(frames, channels) {
    var bytes = new Uint8Array(44 + frames * channels * 2);
    var view = new DataView(bytes.buffer);
    var tag = function(at, text) { for (var i = 0; i < 4; i++) bytes[at + i] = text.charCodeAt(i); };
    tag(0, "RIFF"); view.setUint32(4, 36 + frames * channels * 2, true); tag(8, "WAVE");
    tag(12, "fmt "); view.setUint32(16, 16, true); view.setUint16(20, 1, true); view.setUint16(22, channels, true);
    view.setUint32(24, 44100, true); view.setUint32(28, 44100 * channels * 2, true);
    view.setUint16(32, channels * 2, true); view.setUint16(34, 16, true);
    tag(36, "data"); view.setUint32(40, frames * channels * 2, true);
    return bytes;
  };
  // Converts the decoded floats a slice of at most 4 ms at a time, yielding
  // to the page's event loop in between (a message, which no timer clamps),
  // so that a running game keeps its frames; resolves when all are written.
  var fill = function(bytes, buffer, frames, channels) {
    var out = new Int16Array(bytes.buffer, 44, frames * channels);
    var n = Math.min(frames, buffer.length);
    var from = [];
    for (var c = 0; c < channels; c++) from.push(buffer.getChannelData(Math.min(c, buffer.numberOfChannels - 1)));
    var i = 0;
    return new Promise(function(resolve) {
      var slice = function() {
        var until = performance.now() + 4;
        while (i < n) {
          var stop = Math.min(n, i + 16384);
          for (var c = 0; c < channels; c++) {
            var src = from[c];
            for (var k = i; k < stop; k++) {
              var v = Math.round(src[k] * 32767);
              out[k * channels + c] = v > 32767 ? 32767 : (v < -32768 ? -32768 : v);
            }
          }
          i = stop;
          if (performance.now() >= until) break;
        }
        if (i >= n) { resolve(bytes); return; }
        if (!S.yield) {
          S.yield = new MessageChannel();
          S.yielded = [];
          S.yield.port1.onmessage = function() { S.yielded.shift()(); };
        }
        S.yielded.push(slice);
        S.yield.port2.postMessage(0);
      };
      slice();
    });
  };
  // One decoding context per call, dropped with its last sound (a context
  // may keep what it decoded last).
  var context = null;
  var decode = function(data) {
    if (!context) {
      var Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
      if (!Offline) throw new Error("the browser has no Web Audio");
      context = new Offline(1, 1, 44100);
    }
    return new Promise(function(resolve, reject) { context.decodeAudioData(data, resolve, reject); });
  };
  if (!S.manifests[base]) {
    S.manifests[base] = fetch(base + "sounds.json").then(function(r) {
      if (!r.ok) throw new Error(base + "sounds.json: HTTP " + r.status);
      return r.json();
    });
    S.manifests[base].catch(function() { delete S.manifests[base]; });  // a later call asks again
  }
  S.manifests[base].then(function(manifest) {
    try { FS.mkdirTree(folder); } catch (e) {}
    ids.forEach(function(id, index) {
      var entry = manifest.sounds && manifest.sounds[id];
      if (!entry) { end(index, false, 0, 0, "no sound " + id + " in " + base + "sounds.json"); return; }
      var channels = entry.channels >= 2 ? 2 : 1;
      var frames = Math.round(entry.frames * 44100 / entry.rate);
      var path = folder + "/" + id + ".wav";
      if (reserve) {
        try {
          FS.writeFile(path, wav(frames, channels), {canOwn: true});
          end(index, true, channels, frames, "");
        } catch (e) { end(index, false, 0, 0, path + ": " + e); }
        return;
      }
      var t0 = performance.now(), fetched = 0, decoded = 0, size = 0, decodedFrames = 0, decodedRate = 0;
      fetch(base + entry.file).then(function(r) {
        if (!r.ok) throw new Error(base + entry.file + ": HTTP " + r.status);
        return r.arrayBuffer();
      }).then(function(data) {
        fetched = performance.now();
        size = data.byteLength;
        return decode(data);
      }).then(function(buffer) {
        decoded = performance.now();
        decodedFrames = buffer.length;
        decodedRate = buffer.sampleRate;
        return fill(wav(frames, channels), buffer, frames, channels);
      }).then(function(bytes) {
        FS.writeFile(path, bytes, {canOwn: true});
        S.decoded[id] = {bytes: size, fetchMs: fetched - t0, decodeMs: decoded - fetched,
                         writeMs: performance.now() - decoded, decodedFrames: decodedFrames,
                         decodedRate: decodedRate, wavBytes: bytes.length};
        end(index, true, channels, frames, "");
      }).catch(function(e) { end(index, false, 0, 0, id + ": " + (e && e.message ? e.message : e)); });
    });
  }, function(e) {
    ids.forEach(function(id, index) { end(index, false, 0, 0, e && e.message ? e.message : String(e)); });
  });
});
// clang-format on

namespace engine {
namespace {

void Start(bool reserve, const std::string& source, const std::string& folder, const std::vector<std::string>& ids,
           BrowserSounds::Done done) {
  if (ids.empty()) {
    if (done) done({});
    return;
  }
  static int nextRequest = 1;
  const int request = nextRequest++;
  Pending& p = PendingRequests()[request];
  std::string list;
  for (const auto& id : ids) {
    BrowserSounds::Sound s;
    s.id = id;
    p.sounds.push_back(std::move(s));
    if (!list.empty()) list += '\n';
    list += id;
  }
  p.ended.assign(ids.size(), false);
  p.remaining = ids.size();
  p.done = std::move(done);
  pondra_sounds_start(request, reserve ? 1 : 0, source.c_str(), folder.c_str(), list.c_str());
}

}  // namespace

void BrowserSounds::Decode(const std::string& source, const std::string& folder, const std::vector<std::string>& ids,
                           Done done) {
  Start(false, source, folder, ids, std::move(done));
}

void BrowserSounds::Reserve(const std::string& source, const std::string& folder,
                            const std::vector<std::string>& ids, Done done) {
  Start(true, source, folder, ids, std::move(done));
}

}  // namespace engine
