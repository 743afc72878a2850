// The sound output's processor (engine/audio/web/pondra-audio-worklet.js) on
// its own, in Node: the file run as the browser runs a worklet module, with
// the two names the audio thread's scope gives it (AudioWorkletProcessor with
// its port, registerProcessor), and driven one render quantum at a time as
// the audio thread does. The page's tests hear it in Chromium; here the
// samples, the queue's bound and the reports are checked exactly.
// Usage: node web/test/audio_worklet.test.mjs
import fs from "node:fs";
import path from "node:path";
import vm from "node:vm";
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";

const webDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
let failures = 0;
function check(name, fn) {
  try {
    fn();
    console.log(`ok   ${name}`);
  } catch (e) {
    failures++;
    console.log(`FAIL ${name}\n     ${String(e.message).split("\n").join("\n     ")}`);
  }
}

const source = fs.readFileSync(path.join(webDir, "..", "engine", "audio", "web", "pondra-audio-worklet.js"), "utf8");
const kQuantum = 128;

// A processor as the audio thread makes it; reports are what it posted.
function makeProcessor() {
  const scope = { Float32Array };  // the blocks come from this realm, as the port gives them from its own
  scope.AudioWorkletProcessor = class {
    constructor() {
      this.reports = [];
      this.port = { onmessage: null, postMessage: (message, transfer) => this.reports.push({ message, transfer }) };
    }
  };
  scope.registerProcessor = (name, cls) => { scope.registered = { name, cls }; };
  vm.runInNewContext(source, scope);
  assert.equal(scope.registered.name, "pondra-output");
  const p = new scope.registered.cls();
  p.send = (block) => p.port.onmessage({ data: block });
  // One quantum out: [left, right] as two arrays of 128 frames.
  p.render = () => {
    const out = [new Float32Array(kQuantum), new Float32Array(kQuantum)];
    assert.equal(p.process([], [out], {}), true);
    return out;
  };
  p.renderFrames = (quanta) => {
    const left = [], right = [];
    for (let q = 0; q < quanta; q++) {
      const [l, r] = p.render();
      left.push(...l);
      right.push(...r);
    }
    return { left, right };
  };
  p.last = () => p.reports[p.reports.length - 1].message;
  return p;
}

// A planar block of `frames`: left samples first + i / 1e4, right the same negated.
function block(first, frames) {
  const b = new Float32Array(2 * frames);
  for (let i = 0; i < frames; i++) {
    b[i] = Math.fround((first + i) / 1e4);
    b[frames + i] = -b[i];
  }
  return b;
}
const ramp = (first, n) => Array.from({ length: n }, (_, i) => Math.fround((first + i) / 1e4));

check("blocks of any length play in order across render quanta, left and right apart, and come back once played", () => {
  const p = makeProcessor();
  p.send(block(1, 200));
  p.send(block(201, 100));
  p.send(block(301, 212));
  const { left, right } = p.renderFrames(4);
  assert.deepEqual(left, ramp(1, 512));
  assert.deepEqual(right, ramp(1, 512).map((v) => -v));
  p.renderFrames(4);  // a report is due after 1024 frames
  const all = p.reports.map((r) => r.message);
  const spent = all.flatMap((m) => m.spent);
  assert.equal(spent.length, 3);
  assert.deepEqual(spent.map((b) => b.byteLength), [1600, 800, 1696]);
  assert.deepEqual(p.reports.flatMap((r) => r.transfer), spent);
  const m = p.last();
  assert.deepEqual([m.played, m.consumed, m.queued, m.dropped], [512, 512, 0, 0]);
  assert.ok(Math.abs(all[0].peak - 512 / 1e4) < 1e-6, JSON.stringify(all.map((a) => a.peak)));
});

check("dry, it outputs silence: an under-run once each time it runs dry after sound began, reported at once", () => {
  const p = makeProcessor();
  const before = p.renderFrames(3);
  assert.ok(before.left.every((v) => v === 0));
  assert.equal(p.reports.length, 0, "silence before the first block is no under-run and no early report");
  p.send(block(1, 160));
  const { left } = p.renderFrames(2);
  assert.deepEqual(left, [...ramp(1, 160), ...new Array(96).fill(0)]);
  assert.equal(p.reports.length, 1, "the report comes in the quantum that ran dry");
  assert.deepEqual([p.last().underruns, p.last().starved, p.last().played], [1, 96, 160]);
  p.renderFrames(8);
  assert.deepEqual([p.last().underruns, p.last().starved], [1, 96 + 8 * 128]);
  p.send(block(1, 128));
  p.renderFrames(2);
  assert.deepEqual([p.last().underruns, p.last().starved, p.last().played], [2, 96 + 9 * 128, 288]);
});

check("the queue is bounded at 32 blocks: a block past it drops the oldest, counted as consumed", () => {
  const p = makeProcessor();
  for (let b = 0; b < 40; b++) p.send(block(1000 * b, 256));
  p.render();
  const { left } = p.renderFrames(7);
  assert.deepEqual(left.slice(0, 128), ramp(8000 + 128, 128));
  const m = p.last();
  assert.equal(m.dropped, 8 * 256);
  assert.equal(m.consumed, m.played + m.dropped);
  assert.equal(m.queued, 32 * 256 - m.played);
});

check("what is not a planar stereo block of at most 16384 frames is ignored", () => {
  const p = makeProcessor();
  for (const bad of [new Float32Array(3), new Float32Array(0), new Float64Array(256), [0.5, 0.5], "x", null,
                     new Float32Array(2 * 16385)])
    p.send(bad);
  const { left } = p.renderFrames(8);
  assert.ok(left.every((v) => v === 0));
  assert.deepEqual([p.last().played, p.last().underruns, p.last().queued], [0, 0, 0]);
});

if (failures) {
  console.log(`${failures} check(s) failed`);
  process.exit(1);
}
console.log("audio worklet checks passed");
