// The game in headless Chromium, played by touch as a child would: a phone
// (390 x 844 CSS pixels at pixel ratio 3, Japanese) and a tablet (768 x 1024
// at 2, English). Each run opens the game's page, waits for the title,
// presses start, drags every figure of the matching round onto its own
// silhouette, watches the round end and the driving scene begin, taps,
// swipes and holds a car, changes the camera, sounds the horn, goes back to
// the title through the confirm dialog, and closes every advert on the way.
// Where to press comes from the page's probe (pondra_probe); the presses are
// real touch events. The page's trace must show the scenes and sounds in
// order, and every sound of the page must have been decoded into the WAV
// its clips read; screenshots of every scene go to BUILD_DIR/test-screens.
// The play is paced by the game's own clock (a slow machine slows it down
// with its frames), never by the wall clock. Prints the
// page's compressed size, the time to the first title frame and the frame
// times of the matching scene. Usage: node web/test/game.test.mjs BUILD_DIR
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import assert from "node:assert/strict";
import { ask, check, closePage, open, openPage, pageErrors, readWav, runTests, screenshot, touchScreen, trace,
         until } from "./harness.mjs";

const buildDir = path.resolve(process.argv[2] || "build-web");
const shots = path.join(buildDir, "test-screens");
fs.mkdirSync(shots, { recursive: true });
const kMaxPageBytes = 1.5 * 1024 * 1024;
// The page's sounds (its manifest) and the synthesizer's WAVs they were made from.
const manifest = JSON.parse(fs.readFileSync(path.join(buildDir, "sounds", "sounds.json"), "utf8"));
const synthWavs = Object.fromEntries(Object.keys(manifest.sounds).map(
  (id) => [id, readWav(path.join(buildDir, "synth", "assets", "sounds", `${id}.wav`))]));

const profiles = [
  { name: "phone", browser: { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true,
                              isMobile: true, locale: "ja-JP" } },
  { name: "tablet", browser: { viewport: { width: 768, height: 1024 }, deviceScaleFactor: 2, hasTouch: true,
                               isMobile: true, locale: "en-US" } },
];

const sceneLoaded = (name) => (l) => l.ev === "scene" && l.op === "loaded" && l.name === name;
const soundPlayed = (id) => (l) => l.ev === "sound" && l.id === id;
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.floor(s.length / 2)] : NaN; };
const percentile = (xs, p) => { const s = [...xs].sort((a, b) => a - b); return s.length ? s[Math.min(s.length - 1, Math.floor(s.length * p))] : NaN; };

async function play(base, profile) {
  const { context, page } = await openPage(profile.browser);
  const fetched = new Set();
  page.on("request", (r) => { if (r.url().startsWith(base)) fetched.add(new URL(r.url()).pathname); });
  const shot = (name) => screenshot(page, path.join(shots, `game-${profile.name}-${name}.png`));
  const probe = () => ask(page, () => JSON.parse(Module.ccall("pondra_probe", "string", [], [])));
  const finger = await touchScreen(context, page);
  const has = async (test, from = 0) => (await trace(page)).slice(from).some(test);
  // Waits for `seconds` of the game's own clock, which a slow machine slows
  // down with its frames.
  const pause = async (seconds) => {
    const start = (await probe()).time;
    await until(page, async () => (await probe()).time >= start + seconds, `${seconds} s of the game's clock`);
  };
  // Where `find` finds something in the probe at least three frames apart
  // at the same place (a dialog pops in, a panel slides, a figure flies in);
  // null while it is not there. Adverts are closed meanwhile.
  let seen = null;
  const standing = async (find) => {
    const p = await probe();
    if (await handleAd(p)) { seen = null; return null; }
    const at = find(p);
    if (!at) { seen = null; return null; }
    if (seen && p.frame - seen.frame >= 3 && Math.hypot(at.x - seen.at.x, at.y - seen.at.y) < 0.5) {
      seen = null;
      return { at, probe: p };
    }
    if (!seen || Math.hypot(at.x - seen.at.x, at.y - seen.at.y) >= 0.5) seen = { at, frame: p.frame };
    return null;
  };

  // Presses whatever advert is up; true while one is.
  const handleAd = async (p) => {
    if (!p.ad.shown) return false;
    if (p.ad.close) await finger.tap(p.ad.close.x, p.ad.close.y);
    await pause(0.25);
    return true;
  };
  // Waits for a trace line, closing adverts meanwhile.
  const waitThroughAds = (test, what, from = 0) =>
    until(page, async () => (await has(test, from)) || (await handleAd(await probe()), false), what, { everyMs: 200 });
  // Presses a button once it stands still.
  const pressButton = async (name) => {
    const { at } = await until(page, () => standing((p) => p.buttons.find((b) => b.name === name)), `the ${name} to press`,
                               { everyMs: 200 });
    await finger.tap(at.x, at.y);
  };

  await open(page, base + "index.html?seed=7");
  const titleMs = await until(page, () => ask(page, () => window.Module && Module.pondraTitleFrameMs), "the title's first frame");
  const titleStandIns = await ask(page, () => Module.pondraTitleStandIns);
  check(`${profile.name}: the title's first frame waits for no picture (each one it draws was decoded before the game started)`,
        () => assert.deepEqual(titleStandIns, []));
  // The English labels' font: in before the title on the English page; on
  // the Japanese page, which shows none, not asked for while the program
  // still downloads.
  const english = await ask(page, () => {
    const file = (name) => performance.getEntriesByType("resource").find((e) => new URL(e.name).pathname === name);
    const font = file("/pondra-font-english.woff2"), wasm = file("/pondra.wasm");
    return { start: font ? font.startTime : null, end: font ? font.responseEnd : null, wasm: wasm ? wasm.responseEnd : null };
  });
  check(`${profile.name}: the English labels' font is fetched ${profile.browser.locale === "ja-JP" ? "once the program is in" : "before the title"}`, () => {
    if (profile.browser.locale === "ja-JP") assert.ok(english.wasm !== null && (english.start === null || english.start >= english.wasm), JSON.stringify(english));
    else assert.ok(english.end !== null && english.end <= titleMs, JSON.stringify({ ...english, titleMs }));
  });
  await pause(2.5);  // the title's entrance
  await shot("title");

  // A dialog that is up is answered first, then start.
  await until(page, async () => {
    const p = await probe();
    const dialog = p.buttons.find((b) => ["LaterButton", "Button", "Button1", "GateCloseButton"].includes(b.name));
    if (dialog) await finger.tap(dialog.x, dialog.y);
    return !dialog && p.buttons.some((b) => b.name === "StartButton");
  }, "the start button on the title", { everyMs: 300 });
  await pressButton("StartButton");
  await waitThroughAds(sceneLoaded("Matching"), "the matching scene");

  // The round: every figure onto its own silhouette once it has flown in
  // (one still waiting to fly in stands still, but its tween takes it away
  // from the finger).
  const frameMark = await ask(page, () => (Module.pondraFrames ? Module.pondraFrames.list.length : 0));
  await ask(page, () => {
    window.pondraRaf = [];
    const step = (t) => { window.pondraRaf.push(t); if (window.pondraRaf.length < 20000) requestAnimationFrame(step); };
    requestAnimationFrame(step);
  });
  let drags = 0, shotMidDrag = false;
  await until(page, async () => {
    if (await has(soundPlayed("matching_complete"))) return true;
    const ready = await standing((p) => p.matching && !p.matching.clearing
      ? p.matching.items.find((i) => !i.moving) ?? null : null);
    if (!ready) return false;
    const item = ready.at;
    await finger.drag(item, item.target, {
      midway: shotMidDrag ? undefined : async () => { shotMidDrag = true; await shot("matching-drag"); },
    });
    drags++;
    await pause(0.4);
    return false;
  }, "the matching round's end");
  const roundFrames = await ask(page, (mark) => Module.pondraFrames.list.slice(mark), frameMark);
  const raf = await ask(page, () => window.pondraRaf.slice(1).map((t, i) => t - window.pondraRaf[i]));
  await pause(1.2);
  await shot("matching-complete");

  await waitThroughAds(sceneLoaded("Driving"), "the driving scene");
  // Play begins once the three cars are on their tracks.
  await until(page, async () => {
    const p = await probe();
    return !(await handleAd(p)) && (p.cars || []).length > 0;
  }, "a car to press in the driving scene", { everyMs: 200 });
  await pause(1.5);
  await shot("driving");
  const carNow = async () => { const c = (await probe()).cars || []; return c[0]; };
  let car = await carNow();
  if (car) await finger.tap(car.x, car.y);
  await pause(0.6);
  car = await carNow();
  if (car) await finger.drag(car, { x: car.x, y: car.y - 60 }, { steps: 6, rest: 0 });
  await pause(0.6);
  car = await carNow();
  if (car) await finger.hold(car, 70);
  await pressButton("CameraButton");
  await pause(1.5);
  await shot("driving-chase");
  await pressButton("HornButton");
  await pause(0.8);
  const beforeBack = (await trace(page)).length;
  await pressButton("BackButton");
  await pressButton("YesButton");
  await waitThroughAds(sceneLoaded("Title"), "the title again", beforeBack);
  // An advert may stand between the scenes: the title's music starts once it has gone.
  await waitThroughAds((l) => l.ev === "sound" && l.op === "bgm_play" && l.id === "title", "the title's music again",
                       beforeBack);
  await pause(1.5);
  await shot("title-again");

  const lines = await trace(page);
  const audio = await ask(page, () => Module.pondraAudio &&
    ({ state: Module.pondraAudio.state, frames: Module.pondraAudio.framesPulled, peak: Module.pondraAudio.peak,
       output: Module.pondraAudio.output, played: Module.pondraAudio.played, underruns: Module.pondraAudio.underruns,
       starved: Module.pondraAudio.starvedFrames, log: Module.pondraAudio.underrunLog }));
  // Each under-run in the scene that was on at its frame.
  const sceneAt = (frame) => lines.filter((l) => l.ev === "scene" && l.op === "loaded" && l.f <= frame).pop()?.name;
  console.log(`${profile.name}: audio output (${audio?.output}): ${((audio?.played || 0) / 44100).toFixed(1)} s played, ` +
              `${audio?.underruns} under-runs (${audio?.starved} frames of silence): ` +
              (audio?.log || []).map((u) => `${u.frames} in ${sceneAt(u.frame)} at frame ${u.frame}`).join(", "));
  // The WAV files the game's clips read, as the page wrote them.
  const written = await ask(page, (ids) => Object.fromEntries(ids.map((id) => {
    const file = `/assets/sounds/${id}.wav`, header = new Uint8Array(44);
    try {
      const stream = FS.open(file, "r");
      FS.read(stream, header, 0, 44, 0);
      FS.close(stream);
    } catch (e) {
      return [id, { error: String(e) }];
    }
    const view = new DataView(header.buffer), channels = view.getUint16(22, true);
    return [id, { decoded: Boolean(Module.pondraSounds && Module.pondraSounds.decoded[id]), channels,
                  frames: view.getUint32(40, true) / (2 * channels) }];
  })), Object.keys(manifest.sounds));
  const p = profile.name;
  check(`${p}: the scenes come in order: boot, title, matching, driving, title`, () => {
    const scenes = lines.filter((l) => l.ev === "scene" && l.op === "loaded").map((l) => l.name);
    assert.deepEqual(scenes, ["Boot", "Title", "Matching", "Driving", "Title"]);
  });
  check(`${p}: the music follows the scenes`, () => {
    const music = lines.filter((l) => l.ev === "sound" && l.op === "bgm_play").map((l) => l.id);
    assert.deepEqual(music, ["title", "matching", "driving", "title"]);
  });
  check(`${p}: every drag of the round was a grab and a correct drop, then the round's fanfare`, () => {
    const effects = lines.filter((l) => l.ev === "sound" && ["matching_grab", "matching_correct", "matching_complete"].includes(l.id))
      .map((l) => l.id);
    assert.ok(drags >= 3, `drags: ${drags}`);
    const expected = [];
    for (let i = 0; i < drags; i++) expected.push("matching_grab", "matching_correct");
    expected.push("matching_complete");
    assert.deepEqual(effects, expected);
  });
  check(`${p}: the car, the camera, the horn and the confirm dialog were heard`, () => {
    const drivingAt = lines.findIndex(sceneLoaded("Driving"));
    const heard = new Set(lines.slice(drivingAt).filter((l) => l.ev === "sound" && l.op === "se_play").map((l) => l.id));
    for (const id of ["driving_speedup", "button_main"]) assert.ok(heard.has(id), `${id} in ${[...heard]}`);
    assert.ok([...heard].some((id) => id.startsWith("driving_horn")), `a horn in ${[...heard]}`);
  });
  check(`${p}: every sound of the page was decoded into a WAV of its channels and length`, () => {
    for (const [id, w] of Object.entries(written)) {
      const wav = synthWavs[id];
      assert.deepEqual(w, { decoded: true, channels: wav.channels, frames: wav.frames }, id);
    }
  });
  check(`${p}: Web Audio ran from the first touch and the mixer was heard`, () => {
    assert.ok(audio, "no audio device on the page");
    assert.equal(audio.state, "running");
    assert.ok(audio.frames > 44100 && audio.peak > 0.05, JSON.stringify(audio));
  });
  check(`${p}: no script errors on the page`, () => assert.deepEqual(pageErrors(page), []));
  await closePage(context);

  let bytes = 0;
  for (const file of fetched) {
    const local = path.join(buildDir, "." + (file.endsWith("/") ? file + "index.html" : file));
    if (fs.existsSync(local) && fs.statSync(local).isFile()) bytes += zlib.gzipSync(fs.readFileSync(local), { level: 9 }).length;
  }
  const work = roundFrames;
  return { titleMs, drags, bytes, fetched: [...fetched].sort(),
           frame: { median: median(work), p95: percentile(work, 0.95), max: Math.max(...work), n: work.length },
           raf: { median: median(raf), p95: percentile(raf, 0.95) } };
}

await runTests(buildDir, async (base) => {
  for (const profile of profiles) {
    const r = await play(base, profile);
    check(`${profile.name}: the page with everything it loads is at most 1.5 MB compressed`, () =>
      assert.ok(r.bytes <= kMaxPageBytes, `${r.bytes} bytes: ${r.fetched.join(" ")}`));
    console.log(`${profile.name}: ${r.bytes} bytes gzip in ${r.fetched.length} files; first title frame ${r.titleMs.toFixed(0)} ms ` +
                `after the page's start; matching: ${r.drags} drags, frame work median ${r.frame.median.toFixed(2)} ms, ` +
                `95th ${r.frame.p95.toFixed(2)} ms, max ${r.frame.max.toFixed(2)} ms over ${r.frame.n} frames; ` +
                `animation frames median ${r.raf.median.toFixed(2)} ms, 95th ${r.raf.p95.toFixed(2)} ms`);
  }
}, "the game played through in the browser");
