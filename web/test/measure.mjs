// Measures the game's page in headless Chromium as a phone shows it, for
// bench/measure.sh: a page of 390 x 844 CSS pixels at the pixel ratio given,
// played by touch through LOOPS loops (title, start, every figure of the
// round onto its silhouette, the driving scene, back to the title through the
// confirm dialog). Prints one JSON line: the first title frame (ms after the
// page's start), the animation-frame intervals over the first round (median
// and 95th percentile, ms), the WebAssembly memory (bytes) after each loop,
// where the heap goes at the title and after each loop (the allocator's
// live and free bytes, the picture and text caches' pixels),
// and the bytes of every file the page loaded, as the server sent them
// (gzip-compressed), then "measured"; exits 1 when the page failed.
// Usage: node web/test/measure.mjs BUILD_DIR RATIO LOOPS
import path from "node:path";
import { closePage, openPage, runTests, touchScreen, trace } from "./harness.mjs";

const buildDir = path.resolve(process.argv[2] || "build-web");
const ratio = Number(process.argv[3] || 3);
const loops = Math.max(1, Number(process.argv[4] || 1));
const kPatienceMs = Number(process.env.PATIENCE_MS || 120000);  // a step that shows no progress for this long has failed

const sceneLoaded = (name) => (l) => l.ev === "scene" && l.op === "loaded" && l.name === name;
const soundPlayed = (id) => (l) => l.ev === "sound" && l.id === id;
const sorted = (xs) => [...xs].sort((a, b) => a - b);
const median = (xs) => { const s = sorted(xs); return s.length ? s[Math.floor(s.length / 2)] : NaN; };
const percentile = (xs, p) => { const s = sorted(xs); return s.length ? s[Math.min(s.length - 1, Math.floor(s.length * p))] : NaN; };

// Keeps the module's memory where the page's script can read it, whichever
// way the page instantiates its WebAssembly.
function watchWasmMemory() {
  const keep = (result, imports) => {
    const instance = result.instance || result;
    const exported = instance && instance.exports && Object.values(instance.exports).find((e) => e instanceof WebAssembly.Memory);
    const imported = imports && imports.env && imports.env.memory;
    window.pondraWasmMemory = exported || imported || window.pondraWasmMemory;
    return result;
  };
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = (source, imports) => instantiate(source, imports).then((r) => keep(r, imports));
  const streaming = WebAssembly.instantiateStreaming;
  if (streaming) WebAssembly.instantiateStreaming = (source, imports) => streaming(source, imports).then((r) => keep(r, imports));
}

async function measure(base) {
  const { context, page } = await openPage({ viewport: { width: 390, height: 844 }, deviceScaleFactor: ratio,
                                             hasTouch: true, isMobile: true, locale: "ja-JP" });
  await page.addInitScript(watchWasmMemory);
  const errors = [];
  const files = {};
  page.on("pageerror", (e) => errors.push(String(e)));
  page.on("response", (r) => {
    if (!r.url().startsWith(base)) return;
    const bytes = Number(r.headers()["content-length"]);
    if (Number.isFinite(bytes)) files[new URL(r.url()).pathname] = bytes;
  });
  const probe = () => page.evaluate(() => JSON.parse(Module.ccall("pondra_probe", "string", [], [])));
  const finger = await touchScreen(context, page);
  const wait = (ms) => page.waitForTimeout(ms);
  const wasmBytes = () => page.evaluate(() => window.pondraWasmMemory ? window.pondraWasmMemory.buffer.byteLength : NaN);
  // (null from a build that cannot tell)
  const heapDetail = () => page.evaluate(() => Module._pondra_memory ? JSON.parse(Module.ccall("pondra_memory", "string", [], [])) : null);
  const lineCount = async () => (await trace(page)).length;
  const has = async (test, from) => (await trace(page)).slice(from).some(test);

  const handleAd = async (p) => {
    if (!p.ad.shown) return false;
    if (p.ad.close) await finger.tap(p.ad.close.x, p.ad.close.y);
    await wait(250);
    return true;
  };
  // Waits for a trace line after `from`, closing adverts meanwhile.
  const waitFor = async (test, what, from) => {
    const start = Date.now();
    while (!(await has(test, from))) {
      if (errors.length) throw new Error(`the page failed waiting for ${what}: ${errors[0]}`);
      if (Date.now() - start > kPatienceMs) throw new Error(`no ${what} after ${kPatienceMs} ms`);
      await handleAd(await probe());
      await wait(200);
    }
  };
  // Presses a button once it stands still.
  const pressButton = async (name) => {
    const start = Date.now();
    let last = null;
    for (;;) {
      const p = await probe();
      if (!(await handleAd(p))) {
        const b = p.buttons.find((b) => b.name === name);
        if (b && last && Math.hypot(b.x - last.x, b.y - last.y) < 0.5) return finger.tap(b.x, b.y);
        last = b || null;
      }
      if (Date.now() - start > kPatienceMs) {
        const tail = (await trace(page)).slice(-12).map((l) => JSON.stringify(l)).join("\n");
        throw new Error(`no ${name} to press: ${JSON.stringify(p.buttons)}; the trace ends:\n${tail}`);
      }
      await wait(200);
    }
  };
  // On the title: answers "later" to any dialog, presses start once, and
  // waits for the matching scene (a dialog's answer may start it too).
  const startRound = async (from) => {
    const start = Date.now();
    let last = null, pressedAt = 0;
    while (!(await has(sceneLoaded("Matching"), from))) {
      if (Date.now() - start > kPatienceMs) throw new Error(`no matching scene after ${kPatienceMs} ms`);
      const p = await probe();
      if (!(await handleAd(p)) && Date.now() - pressedAt > 8000) {  // a press the title missed is made again
        const dialog = p.buttons.find((b) => ["LaterButton", "Button", "Button1", "GateCloseButton"].includes(b.name));
        const b = p.buttons.find((b) => b.name === "StartButton");
        if (dialog) await finger.tap(dialog.x, dialog.y);
        else if (b && last && Math.hypot(b.x - last.x, b.y - last.y) < 0.5) { await finger.tap(b.x, b.y); pressedAt = Date.now(); }
        last = dialog ? null : b || null;
      }
      await wait(200);
    }
  };
  // The round: every figure onto its own silhouette once they have flown in.
  const playRound = async (from) => {
    let progressAt = Date.now(), placed = 0;
    while (!(await has(soundPlayed("matching_complete"), from))) {
      const correct = (await trace(page)).slice(from).filter(soundPlayed("matching_correct")).length;
      if (correct > placed) { placed = correct; progressAt = Date.now(); }
      if (Date.now() - progressAt > kPatienceMs) throw new Error(`the matching round stopped after ${placed} figures placed`);
      const p = await probe();
      if (await handleAd(p)) continue;
      const items = p.matching && !p.matching.clearing ? p.matching.items.filter((i) => !i.moving) : [];
      if (!items.length) { await wait(100); continue; }  // none yet, or all still flying in
      // One left just off its silhouette is carried away first, as a hand
      // would: a move of a few pixels is no drag.
      const [item, target] = [items[0], items[0].target];
      if (Math.hypot(item.x - target.x, item.y - target.y) < 40) {
        await finger.drag(item, { x: target.x, y: target.y + 120 });
        await wait(400);
        continue;
      }
      await finger.drag(item, target);
      await wait(400);
    }
  };

  await page.goto(base + "index.html?seed=7");
  await page.waitForFunction(() => window.Module && Module.pondraTitleFrameMs !== undefined, null, { timeout: kPatienceMs });
  const titleMs = await page.evaluate(() => Module.pondraTitleFrameMs);
  await wait(2500);  // the title's entrance
  let raf = [];
  const memory = [];
  const heap = [await heapDetail()];
  for (let loop = 1; loop <= loops; loop++) {
    let from = await lineCount();
    await startRound(from);
    if (loop === 1) {
      await page.evaluate(() => {
        window.pondraRaf = [];
        const step = (t) => { window.pondraRaf.push(t); if (window.pondraRaf.length < 100000) requestAnimationFrame(step); };
        requestAnimationFrame(step);
      });
    }
    await playRound(from);
    if (loop === 1) raf = await page.evaluate(() => window.pondraRaf.slice(1).map((t, i) => t - window.pondraRaf[i]));
    await waitFor(sceneLoaded("Driving"), "the driving scene", from);
    // (an advert may show over the scene first: closed meanwhile)
    for (const start = Date.now(); ; await wait(200)) {
      const p = await probe();
      if (!(await handleAd(p)) && (p.cars || []).length) break;
      if (Date.now() - start > kPatienceMs) throw new Error("no car in the driving scene");
    }
    await wait(1500);
    from = await lineCount();
    await pressButton("BackButton");
    await pressButton("YesButton");
    await waitFor(sceneLoaded("Title"), "the title again", from);
    await waitFor((l) => l.ev === "sound" && l.op === "bgm_play" && l.id === "title", "the title's music again", from);
    await wait(1500);
    memory.push(await wasmBytes());
    heap.push(await heapDetail());
    console.error(`measure: loop ${loop} done, ${(await trace(page)).length} trace lines; WebAssembly memory ` +
                  `${memory[loop - 1]} bytes; heap ${JSON.stringify(heap[loop])}`);
  }
  await closePage(context);
  if (errors.length) throw new Error(`script errors on the page: ${errors.join("; ")}`);
  return { ratio, loops, titleMs, raf: { median: median(raf), p95: percentile(raf, 0.95), n: raf.length }, memory, heap, files };
}

await runTests(buildDir, async (base) => console.log(JSON.stringify(await measure(base))), "measured");
