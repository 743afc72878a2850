// The browser build's platform check in headless Chromium: serves build-web/
// on 127.0.0.1, opens check.html with a phone's viewport and touch (390 x 844
// CSS pixels at pixel ratio 3, Japanese) and a tablet's (768 x 1024 at 2),
// and reads the page's trace: the screen from the page, the preference store
// kept across a reload, HTTP through fetch, the single-threaded workers, and
// a touch drag arriving as the pointer in screen pixels. Fails loudly when
// Chromium cannot start. Usage: node web/test/platform.test.mjs BUILD_DIR
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import assert from "node:assert/strict";
import { animationFrames, ask, check, closePage, open, openPage, pageErrors, programFrames, readWav, reload,
         runTests, screenshot, touchScreen, trace, until, waitForLine, waitFrames, webDir,
         whileProgressing } from "./harness.mjs";

const buildDir = path.resolve(process.argv[2] || path.join(webDir, "..", "build-web"));
const shots = path.join(buildDir, "test-screens");
fs.mkdirSync(shots, { recursive: true });

const checkLine = (event) => (l) => l.ev === "web_check" && l.event === event;

// The WebGL renderer (web/check/RenderCheck.cpp): known lists drawn and read
// back in device pixels, batching, a picture larger than the context takes,
// the sweep of GPU copies, the context taken away and given back, and the
// draw time of a matching-scene-like list.
const renderLine = (event) => (l) => l.ev === "web_render" && l.event === event;
const near = (got, want, tolerance, what) =>
  assert.ok(got.length === want.length && got.every((v, i) => Math.abs(v - want[i]) <= tolerance),
            `${what}: ${JSON.stringify(got)} is not ${JSON.stringify(want)} (±${tolerance})`);

function checkKnownPixels(p, when) {
  const blue = [20, 40, 200, 255], red = [200, 30, 30, 255], magenta = [255, 0, 255, 255];
  check(`${when}: two viewports' clears fill their halves exactly`, () => {
    assert.deepEqual(p.blue, blue);
    assert.deepEqual(p.red, red);
  });
  check(`${when}: an opaque tinted quad is its colour exactly`, () => assert.deepEqual(p.green, [0, 255, 0, 255]));
  check(`${when}: half-transparent white blends by its alpha (SDL's blend)`, () => {
    near(p.half_over_green, [128, 255, 128, 255], 1, "over green");
    near(p.half_over_blue, [138, 148, 228, 255], 1, "over blue");
  });
  check(`${when}: a picture's opaque part is drawn, its transparent part leaves the clear`, () => {
    assert.deepEqual(p.yellow, [255, 255, 0, 255]);
    assert.deepEqual(p.yellow_clear_part, blue);
  });
  check(`${when}: a tint multiplies the picture`, () => assert.deepEqual(p.yellow_tinted, [255, 0, 0, 255]));
  check(`${when}: a square turned 45 degrees covers its diamond, not its box`, () => {
    assert.deepEqual([p.turned_centre, p.turned_inside_edge], [magenta, magenta]);
    assert.deepEqual(p.turned_outside_corner, blue);
  });
}

async function checkRendering(page) {
  const { lines } = await waitForLine(page, (l) => renderLine("restored")(l) || (renderLine("lost")(l) && !l.supported),
                                      "the render check's end");
  const by = (event) => lines.find(renderLine(event));
  const known = by("known");
  // 1.4 million pixels at most: the page's 390 x 844 at ratio 2.06, the
  // screen filling it at 804 / 1170 of its pixels.
  check("the renderer draws the 1170 x 2532 screen on a canvas within its pixel budget, filling it", () => {
    assert.deepEqual([known.screen, known.canvas], [[1170, 2532], [804, 1740]]);
    assert.ok(Math.abs(known.scale - 804 / 1170) < 1e-4, String(known.scale));
    assert.deepEqual([known.canvas_left, known.canvas_right].map((p) => p[3]), [255, 255]);
  });
  checkKnownPixels(known.pixels, "WebGL");
  check("two clears and three texture runs are five draw calls", () => assert.equal(known.draw_calls, 5));
  const batches = by("batches");
  check("quads batch while the texture stays the same", () =>
    assert.deepEqual([batches.runs, batches.alternating], [2, 10]));
  check("20000 quads of one picture take two calls (16-bit indices) and are drawn", () => {
    assert.equal(batches.many, 2);
    assert.deepEqual(batches.many_pixel, [255, 0, 0, 255]);
  });
  const large = by("too_large");
  check("a picture wider than the context takes is drawn smaller, with a warning", () => {
    assert.deepEqual([large.draw_calls, large.pixel], [1, [0, 128, 255, 255]]);
    assert.ok(lines.some((l) => l.ev === "log" && /too-wide .* is larger than the \d+ pixels/.test(l.text)));
  });
  const sweep = by("sweep");
  check("GPU copies not drawn for the keep time go; the one drawn stays; a dropped one comes back", () => {
    assert.ok(sweep.before >= 2, JSON.stringify(sweep));
    assert.deepEqual([sweep.after, sweep.after_redraw, sweep.redrawn], [1, 2, [0, 0, 255, 255]]);
  });
  const scaled = by("scaled");
  check("on a half-size canvas a deferred picture is made at half size, never at full size", () =>
    assert.deepEqual([scaled.made_at, scaled.full_makes, scaled.deferred_resident], [[32, 32], 0, false]));
  check("a picture read at full size is shrunk by area (transparent pixels lend no colour) and its pixels dropped", () => {
    assert.deepEqual(scaled.pixels[0], [255, 128, 0, 255]);
    near(scaled.pixels[1], [0, 128, 0, 255], 1, "half-covered green over black");
    assert.equal(scaled.striped_resident, false);
  });
  check("copies whose pictures' pixels were dropped stay while the pictures live", () =>
    assert.deepEqual([scaled.kept, scaled.after_release], [2, 1], JSON.stringify(scaled)));
  const bench = by("bench");
  check("the matching-like list (200 quads, 30 pictures in runs of three) is one clear and 67 batches", () =>
    assert.equal(bench.draw_calls, 68));
  const lost = by("lost");
  check("the page can take the WebGL context away", () => assert.equal(lost.supported, true));
  check("without a context nothing is drawn and no copy is kept", () =>
    assert.deepEqual([lost.lost, lost.draw_calls, lost.textures], [true, 0, 0]));
  const restored = by("restored");
  check("when the context is back every picture is uploaded again", () =>
    assert.deepEqual([restored.lost, restored.restores, restored.draw_calls], [false, 1, 5]));
  if (restored) checkKnownPixels(restored.pixels, "after the context came back");
  const changes = by("changes");
  check("drawing only changes: a list drawn again draws nothing; the matching-like list's first frame is its 68 calls", () => {
    assert.deepEqual([changes.first.draw_calls, changes.first.pixels], [68, changes.canvas_pixels]);
    assert.deepEqual(changes.again, { draw_calls: 0, pixels: 0 });
  });
  check("drawing only changes: one picture moved is drawn again about its two places, the pixels a whole frame's", () => {
    assert.ok(changes.moved.draw_calls > 0 && changes.moved.draw_calls < 68, JSON.stringify(changes.moved));
    assert.ok(changes.moved.pixels > 0 && changes.moved.pixels < changes.canvas_pixels / 4, JSON.stringify(changes.moved));
    assert.equal(changes.moved_differing, 0);
  });
  check("drawing only changes: two overlapping pictures in the other order are drawn again, the pixels a whole frame's", () => {
    assert.ok(changes.swapped.pixels > 0 && changes.swapped.pixels < changes.canvas_pixels / 4, JSON.stringify(changes.swapped));
    assert.equal(changes.swapped_differing, 0);
  });
  const { found: frame } = await waitForLine(page, renderLine("scene_frame"), "the scene's frames");
  check("the world's frames are drawn by the backend (sky, meadow and tray, three silhouettes, three figures with " +
        "shadows), the moving figures again on part of the canvas", () => {
    assert.equal(frame.quads, 12);
    assert.ok(frame.draw_calls > 0, JSON.stringify(frame));
    assert.ok(frame.drawn_pixels > 0 && frame.drawn_pixels < frame.canvas_pixels, JSON.stringify(frame));
  });
  await screenshot(page, path.join(shots, "check-phone-scene.png"));
  return bench;
}

// A landscape desktop page: the 9:16 screen in the middle, the bars black.
async function runLandscape(base) {
  const { context, page } = await openPage({ viewport: { width: 1280, height: 720 }, deviceScaleFactor: 1, locale: "en-US" });
  await open(page, base + "check.html");
  const { found: known } = await waitForLine(page, renderLine("known"), "the render check");
  check("a landscape page holds a 405 x 720 screen in a 1280 x 720 canvas", () =>
    assert.deepEqual([known.screen, known.canvas, known.scale], [[405, 720], [1280, 720], 1]));
  check("the bars beside the screen are black, the screen drawn between them", () => {
    assert.deepEqual([known.canvas_left, known.canvas_right], [[0, 0, 0, 255], [0, 0, 0, 255]]);
    assert.deepEqual(known.pixels.blue, [20, 40, 200, 255]);
    assert.deepEqual(known.pixels.red, [200, 30, 30, 255]);
  });
  await waitForLine(page, renderLine("scene"), "the check's scene");
  await waitFrames(page, 10);
  await screenshot(page, path.join(shots, "check-landscape-scene.png"));
  const { found: bench } = await waitForLine(page, renderLine("bench"), "the render bench");
  // The window made narrower and taller: the screen is placed afresh, and
  // a click in the middle of the page is the middle of the screen.
  await page.setViewportSize({ width: 1000, height: 800 });
  await animationFrames(page, 2);
  const seen = (await trace(page)).length;
  await page.mouse.click(500, 400);
  const { lines } = await waitForLine(page, (l) => l.ev === "pointer" && l.op === "up", "the click after the resize", seen);
  const down = lines.slice(seen).find((l) => l.ev === "pointer" && l.op === "down");
  check("after the page changes size the screen is fitted again and a click lands on it", () =>
    near([down.x, down.y], [202.5, 360], 0.5, "the click"));
  await screenshot(page, path.join(shots, "check-landscape-resized.png"));
  await closePage(context);
  return bench;
}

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
// The full name inside a font file of the page (fonttools reads WOFF2).
const fontName = (file) => execFileSync("/usr/bin/python3", ["-c",
  "import sys; from fontTools.ttLib import TTFont; print(TTFont(sys.argv[1])['name'].getDebugName(4))",
  path.join(buildDir, file)], { encoding: "utf8" }).trim();
// [width, height] of each label on the desktop, in the order of the check:
// the Japanese ones in VL PGothic, the English ones in DejaVu Sans Bold.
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
  const queued = by("queued");
  check(`${device}: a picture asked for while the page still decodes it is transparent, then drawn once it is in`, () =>
    assert.deepEqual([queued.decoding, queued.inked_before, queued.remade, queued.inked_after, queued.same_as_drawn,
                      queued.warnings], [true, 0, true, 32 * 32, true, []]));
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
  const samples = await ask(page, () => Object.entries(Module.pondraPictureSamples || {}).map(([name, s]) => {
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

// Two of the game's sounds decoded by the page (web/check/SoundCheck.cpp):
// their clips against the synthesizer's own WAVs in build-web/synth/assets/sounds.
const decibels = (a, b) => 20 * Math.log10(a / b);

async function checkSounds(page) {
  const done = (l) => l.ev === "web_check" && l.event === "sounds_playing";
  const { lines } = await waitForLine(page, done, "the sound check's music playing");
  const sound = (event) => lines.filter(checkLine(event));
  const wavDir = path.join(buildDir, "synth", "assets", "sounds");
  const wav = Object.fromEntries(["button_main", "title"].map((id) => [id, readWav(path.join(wavDir, id + ".wav"))]));
  const manifest = JSON.parse(fs.readFileSync(path.join(buildDir, "sounds", "sounds.json"), "utf8"));
  const decoded = sound("sounds_decoded")[0];
  const detail = await ask(page, () => Module.pondraSounds.decoded);
  check("the effect and the music are decoded with the channels and length of their WAVs, and no other sound", () => {
    assert.deepEqual(decoded.sounds.map((s) => [s.id, s.ok, s.channels, s.frames, s.error]),
                     ["button_main", "title"].map((id) => [id, true, wav[id].channels, wav[id].frames, ""]));
    assert.deepEqual(Object.keys(detail).sort(), ["button_main", "title"]);
  });
  check("a reserved music file is there at once: silent, at its final length", () => {
    const r = sound("sounds_reserved")[0];
    assert.deepEqual(r.sounds.map((s) => [s.id, s.ok, s.frames]), [["title", true, wav.title.frames]]);
    assert.deepEqual([r.frames, r.rms_before], [wav.title.frames, 0]);
  });
  check("a reader opened on the reserved file before its samples came reads them afterwards", () => {
    const r = sound("sounds_open_reader")[0];
    const expected = wav.title.windowRms(r.frame, r.frames);
    assert.ok(expected > 0.01 && Math.abs(decibels(r.rms, expected)) < 0.5, `${r.rms} against ${expected}`);
  });
  check("an unknown sound and a missing manifest end as failures with their reason", () => {
    const f = sound("sounds_failed")[0];
    assert.deepEqual([f.unknown.length, f.unknown[0].ok, f.unknown[0].error],
                     [1, false, "no sound no_such_sound in sounds/sounds.json"]);
    assert.deepEqual([f.elsewhere[0].id, f.elsewhere[0].ok, f.elsewhere[0].error],
                     ["title", false, "no_such_folder/sounds.json: HTTP 404"]);
  });
  check("the clips read back as the WAVs: channels, length, RMS within 0.5 dB, the one made before its samples too", () => {
    const clips = Object.fromEntries(sound("sounds_clip").map((c) => [c.clip, c]));
    assert.deepEqual(Object.keys(clips), ["effect", "music", "reserved"]);
    for (const [name, id, storage] of [["effect", "button_main", "pcm16"], ["music", "title", "streamed"],
                                       ["reserved", "title", "streamed"]]) {
      const c = clips[name];
      assert.deepEqual([c.id, c.storage, c.channels, c.frequency, c.frames], [id, storage, wav[id].channels, 44100, wav[id].frames], name);
      assert.ok(Math.abs(decibels(c.rms, wav[id].rms)) < 0.5, `${name}: RMS ${c.rms} against ${wav[id].rms}`);
    }
    assert.equal(clips.effect.held_bytes, 2 * clips.effect.frames);
  });
  check("the mixer sounds the decoded effect at its own level on both channels", () => {
    const m = sound("sounds_mixed")[0];
    assert.ok(Math.abs(decibels(m.rms_left, wav.button_main.rms)) < 0.5 && m.rms_left === m.rms_right, JSON.stringify(m));
  });
  check("the streamed music plays through Web Audio", () => {
    const p = sound("sounds_playing")[0];
    assert.equal(p.playing, true);
    assert.ok(p.audio_seconds >= 1, JSON.stringify(p));
  });
  return { bytes: decoded.sounds.reduce((n, s) => n + manifest.sounds[s.id].bytes, 0),
           wavBytes: Object.values(detail).reduce((n, s) => n + s.wavBytes, 0), ms: decoded.ms,
           musicDecodeMs: detail.title.decodeMs, effectDecodeMs: detail.button_main.decodeMs };
}

async function runPhone(base) {
  const { context, page } = await openPage({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                            hasTouch: true, isMobile: true, locale: "ja-JP" });
  const loadStart = Date.now();
  await open(page, base + "check.html");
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
  check("C++ exceptions are caught in the page as on the desktop", () => assert.equal(by("exceptions").caught, 2));
  check("a wrap width breaks Japanese between characters; empty text is no picture", () => {
    const t = by("text");
    assert.ok(t.wrapped_height >= 2 * t.line_height, JSON.stringify(t));
    assert.equal(t.empty, 0);
  });
  await checkPictures(page, "phone");
  await screenshot(page, path.join(shots, "check-phone-text.png"));
  const renderBench = await checkRendering(page);

  // A real touch drag through the browser's input pipeline, a move an
  // animation frame.
  const cdp = await context.newCDPSession(page);
  const touch = (type, x, y) => whileProgressing(cdp.send("Input.dispatchTouchEvent",
                                                          { type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1 }] }),
                                                 "a touch", page);
  await touch("touchStart", 100, 200);
  for (let i = 1; i <= 10; i++) { await touch("touchMove", 100 + 10 * i, 200 + 20 * i); await animationFrames(page); }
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

  // The chime is half a second long: heard within five seconds of the audio
  // pulled, or 600 frames of the program when the audio never runs.
  // frames and peak: what the mixer gave; played and heard: what the output
  // played of it.
  const audioNow = () => ask(page, () => Module.pondraAudio && ({
    state: Module.pondraAudio.state, frames: Module.pondraAudio.framesPulled, peak: Module.pondraAudio.peak,
    rate: Module.pondraAudio.context && Module.pondraAudio.context.sampleRate, output: Module.pondraAudio.output, played: Module.pondraAudio.played,
    heard: Module.pondraAudio.playedPeak, lead: Module.pondraAudio.lead, underruns: Module.pondraAudio.underruns,
    starved: Module.pondraAudio.starvedFrames, log: Module.pondraAudio.underrunLog, now: performance.now() }));
  const [audioFrom, framesFrom] = [(await audioNow())?.played || 0, await programFrames(page)];
  const audio = await until(page, async () => {
    const a = await audioNow();
    if (a && (a.heard > 0.1 || a.played - audioFrom > 5 * 44100)) return a;
    return (await programFrames(page)) - framesFrom > 600 ? (a || {}) : null;
  }, "the chime of the drag's end");
  check("after the first touch Web Audio runs, pulling the mixer at 44100 Hz", () => {
    assert.equal(audio.state, "running");
    assert.equal(audio.rate, 44100);
    assert.ok(audio.frames > 0, JSON.stringify(audio));
  });
  check("the sound plays through an AudioWorklet, the mixer a bounded lead ahead of it", () => {
    assert.equal(audio.output, "worklet");
    assert.ok(audio.played > 0 && audio.lead > 0 && audio.lead <= 8192, JSON.stringify(audio));
  });
  check("the chime of the drag's end is heard", () => assert.ok(audio.heard > 0.1, JSON.stringify(audio)));
  const sounds = await checkSounds(page);

  // The page hidden and shown again (the document says so and tells its
  // listeners, the program's own included, as a phone's browser does when
  // the player switches away): the audio is suspended, then resumed without
  // a touch, and the sound check's music plays on through the worklet.
  const setHidden = (hidden) => ask(page, (h) => {
    for (const [name, value] of [["hidden", h], ["visibilityState", h ? "hidden" : "visible"]])
      Object.defineProperty(document, name, { configurable: true, get: () => value });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  await setHidden(true);
  await until(page, async () => (await audioNow()).state === "suspended", "the audio suspended while the page is hidden");
  await animationFrames(page, 5);
  const hiddenFrom = await audioNow();
  await animationFrames(page, 30);
  const hiddenTo = await audioNow();
  await setHidden(false);
  await ask(page, () => { Module.pondraAudio.playedPeak = 0; });
  const shown = await until(page, async () => {
    const a = await audioNow();
    return a.state === "running" && a.played >= hiddenTo.played + 44100 && a;
  }, "a second of sound after the page shows again");
  check("a hidden page's audio is suspended and plays nothing; shown again it resumes and the music plays on", () => {
    assert.equal(hiddenTo.played, hiddenFrom.played);
    assert.ok(shown.heard > 0.02 && shown.lead <= 8192, JSON.stringify(shown));
  });
  const underruns = await audioNow();
  underruns.marks = Object.fromEntries([["chime", audio], ["hidden", hiddenFrom], ["shown", shown], ["end", underruns]]
    .map(([k, a]) => [k, Math.round(a.now)]));

  // The preference store and the data files outlive the page.
  await until(page, () => ask(page, () => Module.pondraStorage && Module.pondraStorage.saves >= 1 && !Module.pondraStorage.busy),
              "the preference store saved");
  await reload(page);
  const { found: again } = await waitForLine(page, checkLine("start"), "start after the reload");
  const { lines: second } = await waitForLine(page, checkLine("ready"), "ready after the reload");
  check("after a reload the store remembers the first launch", () => assert.equal(again.launches, 2));
  check("after a reload the data file holds both launches", () => assert.equal(second.find(checkLine("file")).lines, 2));

  const frameMs = await ask(page, () => new Promise((resolve) => {
    const times = [];
    const step = (t) => { times.push(t); if (times.length < 61) requestAnimationFrame(step); else resolve((times[60] - times[0]) / 60); };
    requestAnimationFrame(step);
  }));
  const steps = await ask(page, () => Module.pondraSteps);
  check("no script errors on the page", () => assert.deepEqual(pageErrors(page), []));
  await closePage(context);
  return { startMs, frameMs, stepMs: steps.ms / steps.frames, sounds, renderBench, underruns };
}

// A browser without AudioWorklet: the page falls back to the script
// processor, started by the first touch, and the sound check's music plays.
async function runWithoutWorklet(base) {
  const { context, page } = await openPage({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 1,
                                            hasTouch: true, isMobile: true, locale: "en-US" });
  await context.addInitScript(() => { delete window.AudioWorkletNode; });
  await open(page, base + "check.html");
  await waitForLine(page, checkLine("ready"), "ready");
  const finger = await touchScreen(context, page);
  await finger.tap(195, 422);
  await waitForLine(page, (l) => l.ev === "web_check" && l.event === "sounds_playing", "the sound check's music playing");
  const audio = await until(page, () => ask(page, () => {
    const a = Module.pondraAudio;
    return a && a.played > 44100 && { output: a.output, state: a.state, played: a.played, heard: a.playedPeak };
  }), "a second of sound without AudioWorklet");
  check("without AudioWorklet the sound plays through a script processor from the first touch", () => {
    assert.deepEqual([audio.output, audio.state], ["script", "running"]);
    assert.ok(audio.heard > 0.02, JSON.stringify(audio));
  });
  check("no script errors on the page without AudioWorklet", () => assert.deepEqual(pageErrors(page), []));
  await closePage(context);
}

async function runTablet(base) {
  const { context, page } = await openPage({ viewport: { width: 768, height: 1024 }, deviceScaleFactor: 2,
                                            hasTouch: true, isMobile: true, locale: "en-US" });
  await open(page, base + "check.html");
  const { found: start } = await waitForLine(page, checkLine("start"), "start");
  check("the tablet page gives a 1536 x 2048 English screen at density 2", () =>
    assert.deepEqual([start.width, start.height, start.density, start.language], [1536, 2048, 2, "English"]));
  await waitForLine(page, checkLine("ready"), "ready");
  await checkPictures(page, "tablet");
  await screenshot(page, path.join(shots, "check-tablet-text.png"));
  await closePage(context);
}

await runTests(buildDir, async (base) => {
  check("the page's font families are cut from the desktop's fonts, whatever other fonts the machine has", () =>
    assert.deepEqual([fontName("pondra-font.woff2"), fontName("pondra-font-english.woff2")],
                     ["VL PGothic Regular", "DejaVu Sans Bold"]));
  const { startMs, frameMs, stepMs, sounds, renderBench, underruns } = await runPhone(base);
  await runTablet(base);
  await runWithoutWorklet(base);
  const landscapeBench = await runLandscape(base);
  for (const [screen, b] of [["1170 x 2532", renderBench], ["405 x 720", landscapeBench]])
    console.log(`WebGL on a ${screen} screen, ${b.quads} quads of ${b.textures} pictures: ${b.draw_ms.toFixed(3)} ms a Draw, ` +
                `${b.draw_and_finish_ms.toFixed(3)} ms with the GPU finished (${(b.covered_pixels / 1e6).toFixed(1)} M pixels blended; ` +
                `8 x 8 quads ${b.small_quads_and_finish_ms.toFixed(3)} ms, the clear alone ${b.clear_and_finish_ms.toFixed(3)} ms, ` +
                `a pixel read alone ${b.readback_ms.toFixed(3)} ms), ${b.draw_calls} draw calls; ` +
                `first draw with the uploads ${b.first_draw_ms.toFixed(1)} ms`);
  console.log(`page load to the first trace line: ${startMs} ms; animation frame: ${frameMs.toFixed(2)} ms; ` +
              `world step: ${stepMs.toFixed(3)} ms a frame`);
  console.log(`sounds: ${sounds.bytes} bytes of Opus, ${sounds.wavBytes} bytes of WAV written in ${sounds.ms} ms ` +
              `(the music decoded in ${sounds.musicDecodeMs.toFixed(0)} ms, the effect in ${sounds.effectDecodeMs.toFixed(0)} ms)`);
  console.log(`audio output (${underruns.output}): ${(underruns.played / 44100).toFixed(1)} s played, ` +
              `${underruns.underruns} under-runs (${underruns.starved} frames of silence), lead ${underruns.lead} frames; ` +
              `the last silences (the page's ms: frames) ${underruns.log.map((u) => `${u.at}: ${u.frames}`).join(", ")}; ` +
              `the chime heard at ${underruns.marks.chime}, the page hidden at ${underruns.marks.hidden}, ` +
              `shown at ${underruns.marks.shown}, the output read at ${underruns.marks.end}`);
}, "all browser checks passed");
