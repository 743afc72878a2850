// The browser build's platform check in headless Chromium: serves build-web/
// on 127.0.0.1, opens check.html with a phone's viewport and touch (390 x 844
// CSS pixels at pixel ratio 3, Japanese) and a tablet's (768 x 1024 at 2),
// and reads the page's trace: the screen from the page, the preference store
// kept across a reload, HTTP through fetch, the single-threaded workers, and
// a touch drag arriving as the pointer in screen pixels. Fails loudly when
// Chromium cannot start. Usage: node web/test/platform.test.mjs BUILD_DIR
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import assert from "node:assert/strict";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const webDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const buildDir = path.resolve(process.argv[2] || path.join(webDir, "..", "build-web"));
const chromiumPath = process.env.CHROMIUM || "/usr/bin/chromium";
const shots = path.join(buildDir, "test-screens");
fs.mkdirSync(shots, { recursive: true });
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

async function startServer() {
  const server = spawn(process.execPath, [path.join(webDir, "serve.mjs"), buildDir, "0"], { stdio: ["ignore", "pipe", "inherit"] });
  const base = await new Promise((resolve, reject) => {
    let text = "";
    server.stdout.on("data", (d) => {
      text += d;
      const m = text.match(/serving (http:\/\/127\.0\.0\.1:\d+\/)/);
      if (m) resolve(m[1]);
    });
    server.on("exit", (code) => reject(new Error(`the page server ended (${code})`)));
  });
  return { server, base };
}

const userDataDirs = [];

// A fresh profile each time; Chromium's sandbox stays on unless we run as
// root, where it cannot start with it.
async function openBrowser(profile) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "pondra-chromium-"));
  userDataDirs.push(userDataDir);
  const args = ["--enable-unsafe-swiftshader", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--no-first-run", "--disable-quic"];
  try {
    const context = await chromium.launchPersistentContext(userDataDir, {
      executablePath: chromiumPath, headless: true, args, chromiumSandbox: process.getuid() !== 0, ...profile,
    });
    return { context, userDataDir };
  } catch (e) {
    console.error(`Chromium cannot start (${chromiumPath}): ${e.message.split("\n")[0]}`);
    console.error("The browser test needs Chromium: apt-get install chromium");
    process.exit(1);
  }
}

async function trace(page) { return page.evaluate(() => (window.Module && Module.pondraTrace || []).map((l) => JSON.parse(l))); }

async function waitForLine(page, test, what, timeoutMs = 30000) {
  const start = Date.now();
  for (;;) {
    const lines = await trace(page);
    const found = lines.find(test);
    if (found) return { found, lines };
    if (Date.now() - start > timeoutMs) throw new Error(`no ${what} in the page's trace after ${timeoutMs} ms:\n${lines.map((l) => JSON.stringify(l)).join("\n")}`);
    await page.waitForTimeout(50);
  }
}

const checkLine = (event) => (l) => l.ev === "web_check" && l.event === event;

// Pictures and text drawn by the page (web/check/PictureCheck.cpp): the
// game's SVG files preloaded, drawn at the desktop's sizes and colours, and
// labels through the text cache. The desktop figures come from SDL2_image
// and SDL2_ttf at the same sizes (coverage: the share of pixels with alpha
// over half).
const desktopPictures = {
  "figures/1.svg": { size: [300, 300], coverage: 0.2319, colours: [[0xef, 0x44, 0x44, 255], [0x3a, 0x2e, 0x2a, 255]] },
  "figures/10.svg": { size: [200, 200], coverage: 0.3641, colours: [] },
  "ui/star.svg": { size: [128, 128], coverage: 0.3209, colours: [[0x3a, 0x2e, 0x2a, 255]] },
  "bg/title_sky.svg": { size: [390, 845], coverage: 1, colours: [[0x63, 0xc2, 0xff, 255], [0xbf, 0xe8, 0x9a, 255]] },
  "ui/button_start.svg": { size: [100, 100], coverage: 0.6792, colours: [[255, 255, 255, 255]] },
  "figures/1.svg@1024": { size: [1024, 1024], coverage: 0.2320, colours: [[0xef, 0x44, 0x44, 255]] },
};
// [width, height] of each label on the desktop, in the order of the check.
const desktopLabels = [[416, 104], [334, 46], [224, 56], [493, 96], [300, 288], [416, 122], [374, 54], [264, 66], [300, 126],
                      [240, 42], [174, 49]];

async function checkPictures(page, device) {
  const pictureLine = (event) => (l) => l.ev === "web_pictures" && l.event === event;
  const { lines } = await waitForLine(page, pictureLine("done"), "the pictures check");
  const by = (event) => lines.find(pictureLine(event));
  const pre = by("preloaded");
  check(`${device}: every picture of the game is preloaded; a broken and a missing file are two warnings`, () => {
    assert.equal(pre.game_files, 67);
    assert.deepEqual([pre.failed, pre.ready_at_once, pre.ready, pre.again_at_once], [2, false, true, true]);
    assert.deepEqual([pre.decoded_figure, pre.decoded_broken], [true, false]);
    assert.deepEqual(pre.warnings.map((w) => w.replace(/:.*$/, "")).sort(), ["render", "render"]);
    assert.ok(pre.warnings.some((w) => w.includes("broken.svg")) && pre.warnings.some((w) => w.includes("missing.svg")),
              JSON.stringify(pre.warnings));
  });
  const drawn = by("drawn").samples;
  console.log(`     ${device}: preloading ${pre.game_files + 2} pictures took ${pre.preload_ms.toFixed(1)} ms; drawing ` +
              `the 22 figures at 512 x 512 ${by("drawn").figures_512_ms.toFixed(1)} ms; samples ` +
              drawn.map((s) => `${s.file} ${s.draw_ms.toFixed(2)} ms`).join(", "));
  check(`${device}: pictures are drawn at the desktop's sizes, with its coverage and fill colours`, () => {
    assert.equal(by("drawn").figures_512, 22);
    for (const s of drawn) {
      const want = desktopPictures[s.file];
      assert.deepEqual([s.width, s.height], want.size, s.file);
      assert.deepEqual(s.size_rule, want.size, s.file);
      assert.ok(Math.abs(s.coverage - want.coverage) < 0.01, `${s.file}: coverage ${s.coverage}, desktop ${want.coverage}`);
      s.colours.forEach((c, i) => c.forEach((v, k) =>
        assert.ok(Math.abs(v - want.colours[i][k]) <= 3, `${s.file} point ${i}: ${c} against ${want.colours[i]}`)));
    }
  });
  check(`${device}: a picture too large for the page is no picture and a reason, not a crash`, () =>
    assert.deepEqual([by("drawn").huge_empty, by("drawn").huge_error],
                     [true, "/assets/figures/1.svg: 20000 x 20000 pixels is more than a page's canvas may hold"]));
  const cache = by("cache");
  check(`${device}: a cached figure is deferred until its pixels are read, then the same as drawn`, () => {
    assert.deepEqual(cache.size, [300, 300]);
    assert.deepEqual([cache.resident_before, cache.resident_after, cache.same_as_drawn, cache.same_again],
                     [false, true, true, true]);
    assert.deepEqual(cache.scaled, [150, 150]);
  });
  check(`${device}: a picture the page did not preload is transparent with a warning; a missing one is null`, () => {
    assert.deepEqual([cache.late_null_before_file, cache.late_size, cache.late_inked, cache.missing_is_null],
                     [true, [64, 64], 0, true]);
    assert.ok(cache.warnings.some((w) => w.includes("late.svg") && w.includes("not preloaded")), JSON.stringify(cache.warnings));
    assert.ok(cache.warnings.some((w) => w.includes("picture not found: figures/none.svg")), JSON.stringify(cache.warnings));
  });
  const text = by("text");
  console.log(`     ${device}: ${text.labels.length} labels drawn by the page in ${text.labels_ms.toFixed(1)} ms`);
  check(`${device}: labels in the bundled families come out near the desktop's sizes`, () => {
    assert.deepEqual([text.font_failures, text.english_font, text.empty_is_null, text.unbundled_font], [0, true, true, true]);
    text.labels.forEach((l, i) => {
      const [w, h] = desktopLabels[i];
      assert.ok(Math.abs(l.width - w) <= Math.max(4, 0.08 * w) && Math.abs(l.height - h) <= Math.max(4, 0.12 * h),
                `${JSON.stringify(l.text)}: ${l.width} x ${l.height}, desktop ${w} x ${h}`);
      assert.ok(l.inked > 0.1 * l.width * l.height / 4, JSON.stringify(l));
      assert.equal(l.cached, true);
    });
    assert.equal(text.entries, desktopLabels.length);
  });
  check(`${device}: a text larger than a canvas may be is no picture and a warning, not a crash`, () => {
    assert.equal(text.huge_is_null, true);
    assert.ok(text.warnings.some((w) => w.startsWith("render: cannot render text")), JSON.stringify(text.warnings));
  });
  check(`${device}: the browser tells which glyphs each family has (the game's characters, not others)`, () =>
    assert.deepEqual(text.glyphs, { "ja_ぽ": true, "ja_許": true, "ja_広": true, "ja_A": true, "ja_emoji": false, "en_A": true, "en_ぽ": false }));
  // The drawn samples as PNG files, to set beside the desktop's.
  const samples = await page.evaluate(() => Object.entries(Module.pondraPictureSamples || {}).map(([name, s]) => {
    const canvas = document.createElement("canvas");
    canvas.width = s.width;
    canvas.height = s.height;
    canvas.getContext("2d").putImageData(new ImageData(new Uint8ClampedArray(s.rgba), s.width, s.height), 0, 0);
    return [name, canvas.toDataURL("image/png")];
  }));
  fs.mkdirSync(path.join(shots, "pictures"), { recursive: true });
  for (const [name, url] of samples)
    fs.writeFileSync(path.join(shots, "pictures", `${device}-${name.replace(/\//g, "-").replace(/\.svg/, "")}.png`),
                     Buffer.from(url.split(",")[1], "base64"));
}

// The game's sounds decoded by the page (web/check/SoundCheck.cpp): their
// clips against the synthesizer's own WAVs in build-web/synth/assets/sounds.
function readWav(file) {
  const b = fs.readFileSync(file);
  let pos = 12, channels = 0, rate = 0, bits = 0, data = null;
  while (pos + 8 <= b.length) {
    const id = b.toString("latin1", pos, pos + 4), size = b.readUInt32LE(pos + 4);
    if (id === "fmt ") { channels = b.readUInt16LE(pos + 10); rate = b.readUInt32LE(pos + 12); bits = b.readUInt16LE(pos + 22); }
    if (id === "data") data = b.subarray(pos + 8, pos + 8 + size);
    pos += 8 + size + (size & 1);
  }
  assert.equal(bits, 16, `${file}: 16-bit PCM expected`);
  let sum = 0;
  const values = data.length / 2;
  for (let i = 0; i < values; i++) { const v = data.readInt16LE(2 * i); sum += v * v; }
  const windowRms = (frame, count) => {
    let w = 0;
    for (let i = frame * channels; i < (frame + count) * channels; i++) { const v = data.readInt16LE(2 * i); w += v * v; }
    return Math.sqrt(w / (count * channels)) / 32768;
  };
  return { channels, rate, frames: values / channels, rms: Math.sqrt(sum / values) / 32768, windowRms };
}

const decibels = (a, b) => 20 * Math.log10(a / b);

async function checkSounds(page) {
  const done = (l) => l.ev === "web_check" && l.event === "sounds_playing";
  const { lines } = await waitForLine(page, done, "the sound check's music playing", 30000);
  const sound = (event) => lines.filter(checkLine(event));
  const wavDir = path.join(buildDir, "synth", "assets", "sounds");
  const manifest = JSON.parse(fs.readFileSync(path.join(buildDir, "sounds", "sounds.json"), "utf8"));
  const [first, later] = ["first", "later"].map((phase) => sound("sounds_decoded").find((l) => l.phase === phase));
  check("every sound is decoded with the channels and length of its WAV", () => {
    const all = [...first.sounds, ...later.sounds];
    assert.equal(all.length, Object.keys(manifest.sounds).length);
    for (const s of all) {
      const wav = readWav(path.join(wavDir, s.id + ".wav"));
      assert.deepEqual([s.id, s.ok, s.channels, s.frames, s.error], [s.id, true, wav.channels, wav.frames, ""]);
    }
  });
  check("the later music is reserved at once: silent, at its final length", () => {
    const r = sound("sounds_reserved_clip")[0];
    assert.deepEqual([r.frames, r.rms_before], [readWav(path.join(wavDir, "driving.wav")).frames, 0]);
    assert.deepEqual(later.sounds.map((s) => s.id), ["matching", "driving"]);
  });
  check("a reader opened on the reserved file before its samples came reads them afterwards", () => {
    const r = sound("sounds_open_reader")[0], wav = readWav(path.join(wavDir, "driving.wav"));
    const expected = wav.windowRms(r.frame, r.frames);
    assert.ok(expected > 0.01 && Math.abs(decibels(r.rms, expected)) < 0.5, `${r.rms} against ${expected}`);
  });
  check("an unknown sound and a missing manifest end as failures with their reason", () => {
    const f = sound("sounds_failed")[0];
    assert.deepEqual([f.unknown.length, f.unknown[0].ok, f.unknown[0].error],
                     [1, false, "no sound no_such_sound in sounds/sounds.json"]);
    assert.deepEqual([f.elsewhere[0].id, f.elsewhere[0].ok, f.elsewhere[0].error],
                     ["title", false, "no_such_folder/sounds.json: HTTP 404"]);
  });
  check("the clips read back as the WAVs: channels, length, RMS within 0.5 dB", () => {
    const clips = Object.fromEntries(sound("sounds_clip").map((c) => [c.id, c]));
    assert.deepEqual(Object.keys(clips), ["button_main", "title", "driving"]);
    for (const [id, storage] of [["button_main", "pcm16"], ["title", "streamed"], ["driving", "streamed"]]) {
      const c = clips[id], wav = readWav(path.join(wavDir, id + ".wav"));
      assert.deepEqual([c.storage, c.channels, c.frequency, c.frames], [storage, wav.channels, 44100, wav.frames], id);
      assert.ok(Math.abs(decibels(c.rms, wav.rms)) < 0.5, `${id}: RMS ${c.rms} against ${wav.rms}`);
    }
    assert.equal(clips.button_main.held_bytes, 2 * clips.button_main.frames);
  });
  check("the mixer sounds the decoded effect at its own level on both channels", () => {
    const m = sound("sounds_mixed")[0], wav = readWav(path.join(wavDir, "button_main.wav"));
    assert.ok(Math.abs(decibels(m.rms_left, wav.rms)) < 0.5 && m.rms_left === m.rms_right, JSON.stringify(m));
  });
  check("the streamed title music plays through Web Audio", () => {
    const p = sound("sounds_playing")[0];
    assert.equal(p.playing, true);
    assert.ok(p.audio_seconds >= 1, JSON.stringify(p));
  });
  const detail = await page.evaluate(() => Module.pondraSounds.decoded);
  const bytes = Object.values(manifest.sounds).reduce((n, s) => n + s.bytes, 0);
  const wavBytes = Object.values(detail).reduce((n, s) => n + s.wavBytes, 0);
  const decodeMs = (ids) => Math.max(...ids.map((id) => detail[id].decodeMs));
  return { bytes, wavBytes, firstMs: first.ms, laterMs: later.ms,
           titleDecodeMs: detail.title.decodeMs, longestEffectMs: decodeMs(first.sounds.map((s) => s.id).filter((id) => id !== "title")) };
}

async function runPhone(base) {
  const { context } = await openBrowser({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                         hasTouch: true, isMobile: true, locale: "ja-JP" });
  const page = context.pages()[0] || await context.newPage();
  const errors = [];
  page.on("pageerror", (e) => errors.push(String(e)));
  const loadStart = Date.now();
  await page.goto(base + "check.html");
  const { found: start } = await waitForLine(page, checkLine("start"), "start");
  const startMs = Date.now() - loadStart;
  const { lines } = await waitForLine(page, checkLine("ready"), "ready");
  const by = (event) => lines.find(checkLine(event));

  check("the phone page gives a 1170 x 2532 Japanese screen at density 3", () => {
    assert.deepEqual([start.width, start.height, start.density, start.language, start.platform],
                     [1170, 2532, 3, "Japanese", "Web"]);
  });
  check("the first launch is counted and saved", () => assert.deepEqual([start.launches, start.saved], [1, true]));
  check("a frame task waits half a second of game time", () => assert.ok(by("waited").game_seconds >= 0.5));
  check("a GET through fetch answers with the server's JSON", () => {
    const a = by("get").answer;
    assert.equal(a.status, 200);
    assert.deepEqual(JSON.parse(a.body), { greeting: "こんにちは", n: 42 });
  });
  check("a POST carries its body and content type", () =>
    assert.equal(by("post").answer.body, "echo: hello from the page (text/plain)"));
  check("a missing page is an HTTP 404, not a network error", () =>
    assert.deepEqual([by("missing").answer.status, by("missing").answer.network_error], [404, false]));
  check("a reply over its cap ends as a network error", () =>
    assert.deepEqual([by("capped").answer.network_error, by("capped").answer.error], [true, "reply larger than 4 bytes"]));
  check("a refused connection is a network error", () =>
    assert.deepEqual([by("refused").answer.network_error, by("refused").answer.status], [true, 0]));
  check("every finished request is traced as http", () =>
    assert.equal(lines.filter((l) => l.ev === "http").length, 5));
  check("worker jobs run in the order posted", () => assert.deepEqual(by("worker").order, [1, 2, 3, 4]));
  check("the durable writer's file is there at once", () => assert.equal(by("file").lines, 1));
  check("text is drawn by the browser in the bundled font: two lines, well inked", () => {
    const t = by("text");
    assert.equal(t.font_ready, true);
    assert.equal(t.height, 2 * t.line_height);
    assert.ok(t.width > 500 && t.width <= 1170, JSON.stringify(t));
    assert.ok(t.inked > 0.05 * t.width * t.height, JSON.stringify(t));
  });
  check("a wrap width breaks Japanese between characters; empty text is no picture", () => {
    const t = by("text");
    assert.ok(t.wrapped_height >= 2 * t.line_height, JSON.stringify(t));
    assert.equal(t.empty, 0);
  });
  await checkPictures(page, "phone");
  await page.screenshot({ path: path.join(shots, "check-phone-text.png") });

  // A real touch drag through the browser's input pipeline.
  const cdp = await context.newCDPSession(page);
  const touch = (type, x, y) => cdp.send("Input.dispatchTouchEvent",
                                         { type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1 }] });
  await touch("touchStart", 100, 200);
  for (let i = 1; i <= 10; i++) { await touch("touchMove", 100 + 10 * i, 200 + 20 * i); await page.waitForTimeout(16); }
  await touch("touchEnd", 200, 400);
  const { lines: afterDrag } = await waitForLine(page, (l) => l.ev === "pointer" && l.op === "end_drag", "end of the drag");
  const pointer = afterDrag.filter((l) => l.ev === "pointer");
  check("a touch drag arrives as down, begin drag, drags, up, end drag on the pad", () => {
    const ops = pointer.map((l) => l.op).filter((op, i, all) => op !== "drag" || all[i - 1] !== "drag");
    assert.deepEqual(ops, ["down", "begin_drag", "drag", "up", "end_drag"]);
    assert.ok(pointer.every((l) => l.target === "pad"));
  });
  check("the touch lands on the screen pixel under the finger (origin bottom-left)", () => {
    const down = pointer.find((l) => l.op === "down");
    const up = pointer.find((l) => l.op === "up");
    assert.deepEqual([down.x, down.y, up.x, up.y], [300, 2532 - 600, 600, 2532 - 1200]);
  });
  check("the pad's drag handler hears every move", () => {
    const dragged = afterDrag.find(checkLine("dragged"));
    assert.ok(dragged && dragged.drags >= 5, JSON.stringify(dragged));
    assert.deepEqual([dragged.from, dragged.to], [[300, 1932], [600, 1332]]);
  });

  await page.waitForFunction(() => Module.pondraAudio && Module.pondraAudio.peak > 0.1, null, { timeout: 10000 })
    .catch(() => {});
  const audio = await page.evaluate(() => ({ state: Module.pondraAudio.state, frames: Module.pondraAudio.framesPulled,
                                             peak: Module.pondraAudio.peak, rate: Module.pondraAudio.context.sampleRate }));
  check("after the first touch Web Audio runs, pulling the mixer at 44100 Hz", () => {
    assert.equal(audio.state, "running");
    assert.equal(audio.rate, 44100);
    assert.ok(audio.frames > 0, JSON.stringify(audio));
  });
  check("the chime of the drag's end is heard", () => assert.ok(audio.peak > 0.1, JSON.stringify(audio)));
  const sounds = await checkSounds(page);

  // The preference store and the data files outlive the page.
  await page.waitForFunction(() => Module.pondraStorage && Module.pondraStorage.saves >= 1 && !Module.pondraStorage.busy);
  await page.reload();
  const { found: again } = await waitForLine(page, checkLine("start"), "start after the reload");
  const { lines: second } = await waitForLine(page, checkLine("ready"), "ready after the reload");
  check("after a reload the store remembers the first launch", () => assert.equal(again.launches, 2));
  check("after a reload the data file holds both launches", () => assert.equal(second.find(checkLine("file")).lines, 2));

  const frameMs = await page.evaluate(() => new Promise((resolve) => {
    const times = [];
    const step = (t) => { times.push(t); if (times.length < 61) requestAnimationFrame(step); else resolve((times[60] - times[0]) / 60); };
    requestAnimationFrame(step);
  }));
  const steps = await page.evaluate(() => Module.pondraSteps);
  check("no script errors on the page", () => assert.deepEqual(errors, []));
  await context.close();
  return { startMs, frameMs, stepMs: steps.ms / steps.frames, sounds };
}

async function runTablet(base) {
  const { context } = await openBrowser({ viewport: { width: 768, height: 1024 }, deviceScaleFactor: 2,
                                         hasTouch: true, isMobile: true, locale: "en-US" });
  const page = context.pages()[0] || await context.newPage();
  await page.goto(base + "check.html");
  const { found: start } = await waitForLine(page, checkLine("start"), "start");
  check("the tablet page gives a 1536 x 2048 English screen at density 2", () =>
    assert.deepEqual([start.width, start.height, start.density, start.language], [1536, 2048, 2, "English"]));
  await waitForLine(page, checkLine("ready"), "ready");
  await checkPictures(page, "tablet");
  await page.screenshot({ path: path.join(shots, "check-tablet-text.png") });
  await context.close();
}

const { server, base } = await startServer();
try {
  const { startMs, frameMs, stepMs, sounds } = await runPhone(base);
  await runTablet(base);
  console.log(`page load to the first trace line: ${startMs} ms; animation frame: ${frameMs.toFixed(2)} ms; ` +
              `world step: ${stepMs.toFixed(3)} ms a frame`);
  console.log(`sounds: ${sounds.bytes} bytes of Opus, ${sounds.wavBytes} bytes of WAV written; before the first frame ` +
              `${sounds.firstMs} ms (title music decoded in ${sounds.titleDecodeMs.toFixed(0)} ms, the slowest effect in ` +
              `${sounds.longestEffectMs.toFixed(0)} ms), the other music ${sounds.laterMs} ms after`);
} catch (e) {
  failures++;
  console.log(`FAIL ${e.message}`);
} finally {
  server.kill();
  for (const dir of userDataDirs) fs.rmSync(dir, { recursive: true, force: true });
}
if (failures) {
  console.log(`${failures} check(s) failed`);
  process.exit(1);
}
console.log("all browser checks passed");
