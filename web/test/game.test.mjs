// The game in headless Chromium, played by touch as a child would: a phone
// (390 x 844 CSS pixels at pixel ratio 3, Japanese) and a tablet (768 x 1024
// at 2, English). Each run opens the game's page, waits for the title,
// presses start, drags every figure of the matching round onto its own
// silhouette, watches the round end and the driving scene begin, taps,
// swipes and holds a car, changes the camera, sounds the horn, goes back to
// the title through the confirm dialog, and closes every advert on the way.
// Where to press comes from the page's probe (pondra_probe); the presses are
// real touch events. The page's trace must show the scenes and sounds in
// order; screenshots of every scene go to BUILD_DIR/test-screens. Prints the
// page's compressed size, the time to the first title frame and the frame
// times of the matching scene. Usage: node web/test/game.test.mjs BUILD_DIR
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";
import assert from "node:assert/strict";
import { check, openBrowser, runTests, touchScreen, trace, waitForLine } from "./harness.mjs";

const buildDir = path.resolve(process.argv[2] || "build-web");
const shots = path.join(buildDir, "test-screens");
fs.mkdirSync(shots, { recursive: true });
const kMaxPageBytes = 1.5 * 1024 * 1024;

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
  const { context } = await openBrowser(profile.browser);
  const page = context.pages()[0] || await context.newPage();
  const errors = [];
  const fetched = new Set();
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("request", (r) => { if (r.url().startsWith(base)) fetched.add(new URL(r.url()).pathname); });
  const shot = (name) => page.screenshot({ path: path.join(shots, `game-${profile.name}-${name}.png`) });
  const probe = () => page.evaluate(() => JSON.parse(Module.ccall("pondra_probe", "string", [], [])));
  const finger = await touchScreen(context, page);
  const wait = (ms) => page.waitForTimeout(ms);
  const has = async (test, from = 0) => (await trace(page)).slice(from).some(test);

  // Presses whatever advert is up; true while one is.
  const handleAd = async (p) => {
    if (!p.ad.shown) return false;
    if (p.ad.close) await finger.tap(p.ad.close.x, p.ad.close.y);
    await wait(250);
    return true;
  };
  // Waits for a trace line, closing adverts meanwhile.
  const waitThroughAds = async (test, what, timeoutMs = 60000, from = 0) => {
    const start = Date.now();
    while (!(await has(test, from))) {
      if (Date.now() - start > timeoutMs) await waitForLine(page, (l, i) => i >= from && test(l), what, 0);
      await handleAd(await probe());
      await wait(200);
    }
  };
  // Presses a button once it stands still (a dialog pops in, a panel slides).
  const pressButton = async (name, timeoutMs = 30000) => {
    const start = Date.now();
    let last = null;
    for (;;) {
      const p = await probe();
      if (!(await handleAd(p))) {
        const b = p.buttons.find((b) => b.name === name);
        if (b && last && Math.hypot(b.x - last.x, b.y - last.y) < 0.5) return finger.tap(b.x, b.y);
        last = b || null;
      }
      if (Date.now() - start > timeoutMs) throw new Error(`no ${name} to press: ${JSON.stringify(p.buttons)}`);
      await wait(200);
    }
  };

  await page.goto(base + "index.html?seed=7");
  await page.waitForFunction(() => window.Module && Module.pondraTitleFrameMs !== undefined, null, { timeout: 60000 });
  const titleMs = await page.evaluate(() => Module.pondraTitleFrameMs);
  await wait(2500);  // the title's entrance
  await shot("title");

  // A dialog that is up is answered first, then start.
  for (let tries = 0; ; tries++) {
    const p = await probe();
    const names = p.buttons.map((b) => b.name);
    const dialog = p.buttons.find((b) => ["LaterButton", "Button", "Button1", "GateCloseButton"].includes(b.name));
    if (dialog) await finger.tap(dialog.x, dialog.y);
    else if (names.includes("StartButton")) break;
    if (tries > 50) throw new Error(`no start button on the title: ${JSON.stringify(names)}`);
    await wait(300);
  }
  await pressButton("StartButton");
  await waitThroughAds(sceneLoaded("Matching"), "the matching scene");

  // The round: every figure onto its own silhouette once they have flown in.
  const frameMark = await page.evaluate(() => (Module.pondraFrames ? Module.pondraFrames.list.length : 0));
  await page.evaluate(() => {
    window.pondraRaf = [];
    const step = (t) => { window.pondraRaf.push(t); if (window.pondraRaf.length < 20000) requestAnimationFrame(step); };
    requestAnimationFrame(step);
  });
  let drags = 0, seenItemsAt = 0, shotMidDrag = false;
  const roundStart = Date.now();
  while (!(await has(soundPlayed("matching_complete")))) {
    if (Date.now() - roundStart > 90000) throw new Error("the matching round did not end");
    const p = await probe();
    if (await handleAd(p)) continue;
    const items = p.matching && !p.matching.clearing ? p.matching.items : [];
    if (!items.length) { seenItemsAt = 0; await wait(200); continue; }
    if (!seenItemsAt) seenItemsAt = Date.now();
    if (Date.now() - seenItemsAt < 1600) { await wait(100); continue; }  // flying in
    const item = items[0];
    await finger.drag(item, item.target, {
      midway: shotMidDrag ? undefined : async () => { shotMidDrag = true; await shot("matching-drag"); },
    });
    drags++;
    await wait(400);
  }
  const roundFrames = await page.evaluate((mark) => Module.pondraFrames.list.slice(mark), frameMark);
  const raf = await page.evaluate(() => window.pondraRaf.slice(1).map((t, i) => t - window.pondraRaf[i]));
  await wait(1200);
  await shot("matching-complete");

  await waitThroughAds(sceneLoaded("Driving"), "the driving scene");
  // Play begins once the three cars are on their tracks.
  let cars = [];
  for (const start = Date.now(); cars.length < 1; await wait(200)) {
    if (Date.now() - start > 30000) throw new Error("no car to press in the driving scene");
    const p = await probe();
    if (await handleAd(p)) continue;
    cars = p.cars || [];
  }
  await wait(1500);
  await shot("driving");
  const carNow = async () => { const c = (await probe()).cars || []; return c[0]; };
  let car = await carNow();
  if (car) await finger.tap(car.x, car.y);
  await wait(600);
  car = await carNow();
  if (car) await finger.drag(car, { x: car.x, y: car.y - 60 }, { steps: 6, rest: 0 });
  await wait(600);
  car = await carNow();
  if (car) await finger.hold(car, 70);
  await pressButton("CameraButton");
  await wait(1500);
  await shot("driving-chase");
  await pressButton("HornButton");
  await wait(800);
  const beforeBack = (await trace(page)).length;
  await pressButton("BackButton");
  await pressButton("YesButton");
  await waitThroughAds(sceneLoaded("Title"), "the title again", 60000, beforeBack);
  // An advert may stand between the scenes: the title's music starts once it has gone.
  await waitThroughAds((l) => l.ev === "sound" && l.op === "bgm_play" && l.id === "title", "the title's music again",
                       60000, beforeBack);
  await wait(1500);
  await shot("title-again");

  const lines = await trace(page);
  const audio = await page.evaluate(() => Module.pondraAudio &&
    ({ state: Module.pondraAudio.state, frames: Module.pondraAudio.framesPulled, peak: Module.pondraAudio.peak }));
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
  check(`${p}: Web Audio ran from the first touch and the mixer was heard`, () => {
    assert.ok(audio, "no audio device on the page");
    assert.equal(audio.state, "running");
    assert.ok(audio.frames > 44100 && audio.peak > 0.05, JSON.stringify(audio));
  });
  check(`${p}: no script errors on the page`, () => assert.deepEqual(errors, []));
  await context.close();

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
