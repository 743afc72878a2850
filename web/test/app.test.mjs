// The game's page as a phone's app, in headless Chromium: the manifest and
// icons it installs with; a first visit that leaves every file in the
// service worker's cache, a second visit with the server stopped that opens
// the title and starts a round, and a new build that replaces the old one's
// cache once its own is complete; the turn-the-phone picture while the page
// is sideways at 844 x 390; and the page's manners (levels on the console,
// the access log sent with the browser's own fields, buttons that stay where
// they were first shown). Prints the first title frame unthrottled and on a
// slow phone's network (1.6 Mbit/s, 150 ms round trip, 4x slower CPU) and the
// bytes the game loads as the server sends them; checks that the server
// sends each file compressed as the browser takes it. Screenshots go to
// BUILD_DIR/test-screens. Usage: node web/test/app.test.mjs BUILD_DIR
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import assert from "node:assert/strict";
import { animationFrames, ask, check, closePage, open, openPage, runTests, screenshot, slowPhone, startServer,
         touchScreen, trace, until, waitForLine, waitFrames, webDir } from "./harness.mjs";

const buildDir = path.resolve(process.argv[2] || path.join(webDir, "..", "build-web"));
const shots = path.join(buildDir, "test-screens");
fs.mkdirSync(shots, { recursive: true });
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true, locale: "ja-JP" };
const sideways = { ...phone, viewport: { width: 844, height: 390 } };
const kSky = [0x62, 0xc2, 0xff];
const kMaxGameBytes = 1000 * 1000;

// The page server on a given port (a new build at the same address).
async function serveOn(dir, port) {
  const server = spawn(process.execPath, [path.join(webDir, "serve.mjs"), dir, String(port)], { stdio: ["ignore", "pipe", "inherit"] });
  await new Promise((resolve, reject) => {
    server.stdout.on("data", (d) => { if (/serving http/.test(String(d))) resolve(); });
    server.on("exit", (code) => reject(new Error(`the page server ended (${code})`)));
  });
  return { server, base: `http://127.0.0.1:${port}/` };
}

const sceneLoaded = (name) => (l) => l.ev === "scene" && l.op === "loaded" && l.name === name;
const probe = (page) => ask(page, () => JSON.parse(Module.ccall("pondra_probe", "string", [], [])));
const workerFiles = () => JSON.parse(fs.readFileSync(path.join(buildDir, "sw.js"), "utf8").match(/const FILES = (\[[\s\S]*?\]);/)[1]);
const workerBuild = (dir = buildDir) => fs.readFileSync(path.join(dir, "sw.js"), "utf8").match(/const BUILD = "([0-9a-f]+)"/)[1];
const near = (rgb, want, by = 40) => rgb.every((v, i) => Math.abs(v - want[i]) <= by);

// The colour of one CSS pixel of a screenshot, read back by the page.
async function pixels(page, png, points) {
  return ask(page, async ({ data, points }) => {
    const image = await createImageBitmap(new Blob([Uint8Array.from(atob(data), (c) => c.charCodeAt(0))]));
    const canvas = new OffscreenCanvas(image.width, image.height);
    const g = canvas.getContext("2d", { willReadFrequently: true });  // read back point by point
    g.drawImage(image, 0, 0);
    const scale = image.width / innerWidth;
    return points.map(([x, y]) => Array.from(g.getImageData(Math.round(x * scale), Math.round(y * scale), 1, 1).data).slice(0, 3));
  }, { data: png.toString("base64"), points });
}

async function waitForTitle(page) {
  await waitForLine(page, sceneLoaded("Title"), "the title");
  await until(page, () => ask(page, () => window.Module && Module.pondraTitleFrameMs !== undefined), "the title's first frame");
}

// Answers the title's dialogs, presses start once it stands still, closes
// any advert, and waits for the matching scene.
async function startRound(context, page) {
  const finger = await touchScreen(context, page);
  let last = null;
  await until(page, async () => {
    if ((await trace(page)).some(sceneLoaded("Matching"))) return true;
    const p = await probe(page);
    if (p.ad.shown) { if (p.ad.close) await finger.tap(p.ad.close.x, p.ad.close.y); }
    else {
      const dialog = p.buttons.find((b) => ["LaterButton", "Button", "Button1", "GateCloseButton"].includes(b.name));
      const start = p.buttons.find((b) => b.name === "StartButton");
      if (dialog) await finger.tap(dialog.x, dialog.y);
      else if (start && last && Math.hypot(start.x - last.x, start.y - last.y) < 0.5) await finger.tap(start.x, start.y);
      last = start || null;
    }
    return false;
  }, "the matching scene", { everyMs: 200 });
  return finger;
}

// The manifest, the icons and the page's head, as a phone reads them.
async function checkInstallable(base) {
  const { context, page } = await openPage(phone);
  await open(page, base + "index.html");
  await waitForTitle(page);
  const head = await ask(page, () => ({
    manifest: document.querySelector("link[rel=manifest]")?.href,
    theme: document.querySelector("meta[name=theme-color]")?.content,
    viewport: document.querySelector("meta[name=viewport]")?.content,
    icons: [...document.querySelectorAll("link[rel~=icon], link[rel=apple-touch-icon]")].map((l) => l.href),
    touchAction: getComputedStyle(document.getElementById("screen")).touchAction,
  }));
  const response = await fetch(head.manifest);
  const manifest = await response.json();
  check("the manifest is served as one, with names, portrait, full screen and the title's sky", () => {
    assert.match(response.headers.get("content-type"), /^application\/manifest\+json/);
    assert.ok(manifest.name && manifest.short_name && manifest.short_name.length <= 12, JSON.stringify(manifest));
    assert.equal(manifest.orientation, "portrait");
    assert.ok(["fullscreen", "standalone"].includes(manifest.display), manifest.display);
    assert.equal(manifest.theme_color.toLowerCase(), "#62c2ff");
    assert.equal(manifest.background_color.toLowerCase(), "#62c2ff");
    assert.equal(head.theme.toLowerCase(), manifest.theme_color.toLowerCase());
    assert.equal(new URL(manifest.start_url, head.manifest).href, base);
  });
  check("zoom is stopped by the canvas, not by the viewport", () => {
    assert.doesNotMatch(head.viewport, /user-scalable\s*=\s*(no|0)|maximum-scale/);
    assert.equal(head.touchAction, "none");
  });
  // Every icon, decoded by the browser: its size as declared; the maskable
  // one full-bleed with its drawing inside the middle circle every mask
  // keeps; the Apple one opaque.
  const declared = [...manifest.icons.map((i) => ({ ...i, src: new URL(i.src, head.manifest).href })),
                    ...head.icons.filter((h) => h.includes("apple-touch")).map((src) => ({ src, sizes: "180x180", purpose: "apple" }))];
  const decoded = await ask(page, async (icons) => Promise.all(icons.map(async (icon) => {
    const r = await fetch(icon.src);
    const image = await createImageBitmap(await r.blob());
    const c = new OffscreenCanvas(image.width, image.height);
    const g = c.getContext("2d");
    g.drawImage(image, 0, 0);
    const d = g.getImageData(0, 0, image.width, image.height).data;
    const at = (x, y) => Array.from(d.slice((y * image.width + x) * 4, (y * image.width + x) * 4 + 4));
    // The drawing: pixels far from the sky's blues (the car and its outline).
    let outside = 0, drawn = 0, opaque = true;
    const r0 = image.width * 0.4;
    for (let y = 0; y < image.height; y++) for (let x = 0; x < image.width; x++) {
      const p = at(x, y);
      if (p[3] < 250) opaque = false;
      const sky = p[2] > 200 && p[0] < 200;
      if (!sky && p[3] > 128) { drawn++; if (Math.hypot(x - image.width / 2, y - image.height / 2) > r0) outside++; }
    }
    return { ...icon, type: r.headers.get("content-type"), width: image.width, height: image.height,
             corner: at(0, 0), opaque, drawn, outside };
  })), declared);
  check("every icon is a PNG of its declared size, drawn from the game's pictures", () => {
    assert.ok(declared.some((i) => i.purpose === "maskable") && declared.some((i) => i.purpose === "apple"));
    for (const i of decoded) {
      assert.equal(i.type, "image/png", i.src);
      assert.equal(`${i.width}x${i.height}`, i.sizes, i.src);
      assert.ok(i.drawn > i.width * i.height * 0.05, `${i.src}: ${i.drawn} drawn pixels`);
    }
    for (const i of decoded.filter((i) => i.purpose === "maskable" || i.purpose === "apple")) {
      assert.ok(i.opaque && near(i.corner.slice(0, 3), kSky), `${i.src}: corner ${i.corner}, opaque ${i.opaque}`);
    }
    const maskable = decoded.find((i) => i.purpose === "maskable");
    assert.equal(maskable.outside, 0, `${maskable.outside} drawn pixels outside the maskable icon's safe circle`);
  });
  await closePage(context);
}

// A first visit that fills the cache, a visit with the server stopped, a
// new build served in its place.
async function checkOffline() {
  const first = await startServer(buildDir);
  const port = new URL(first.base).port;
  const { context, page } = await openPage(phone);
  await open(page, first.base + "index.html?seed=7");
  await waitForTitle(page);
  const files = workerFiles();
  // The worker installs while the title shows; the cache is complete once it controls the page.
  await until(page, () => ask(page, () => !!navigator.serviceWorker.controller), "the service worker in control");
  const cached = await ask(page, async () => {
    const keys = await caches.keys();
    const names = keys.length === 1 ? (await (await caches.open(keys[0])).keys()).map((r) => new URL(r.url).pathname) : [];
    return { keys, names, controlled: !!navigator.serviceWorker.controller };
  });
  check("the first visit leaves every file the game needs in one cache named after the build", () => {
    assert.deepEqual(cached.keys, ["pondra-" + workerBuild()]);
    assert.deepEqual(cached.names.map((n) => n.slice(1)).sort(), [...files].sort());
    assert.ok(cached.controlled, "the page is not controlled by the service worker");
  });
  first.server.kill();
  await new Promise((r) => first.server.exitCode !== null ? r() : first.server.once("exit", r));

  await open(page, first.base + "index.html?seed=7");
  await waitForTitle(page);
  await screenshot(page, path.join(shots, "app-offline-title.png"));
  await startRound(context, page);
  await waitFrames(page, 90);  // the round's figures have flown in
  await screenshot(page, path.join(shots, "app-offline-matching.png"));
  const offline = (await trace(page)).filter((l) => l.ev === "scene" && l.op === "loaded").map((l) => l.name);
  check("with the server stopped the page opens the title and starts a round", () =>
    assert.deepEqual(offline, ["Boot", "Title", "Matching"]));
  const offlineAudio = await until(page, () => ask(page, () => Module.pondraAudio && Module.pondraAudio.played > 0 &&
    ({ output: Module.pondraAudio.output, played: Module.pondraAudio.played })), "the sound playing offline");
  check("with the server stopped the sound plays through its worklet, loaded from the cache", () =>
    assert.equal(offlineAudio.output, "worklet", JSON.stringify(offlineAudio)));

  // A new build on the same address: another page and so another version.
  const next = fs.mkdtempSync(path.join(os.tmpdir(), "pondra-next-build-"));
  for (const name of fs.readdirSync(buildDir)) {
    if (name === "test-screens" || name === "synth") continue;
    fs.symlinkSync(path.join(buildDir, name), path.join(next, name));
  }
  fs.rmSync(path.join(next, "index.html"));
  fs.writeFileSync(path.join(next, "index.html"), fs.readFileSync(path.join(buildDir, "index.html"), "utf8") + "<!-- next build -->\n");
  fs.rmSync(path.join(next, "sw.js"));
  const nextBuild = "0123456789abcdef";
  fs.writeFileSync(path.join(next, "sw.js"), fs.readFileSync(path.join(buildDir, "sw.js"), "utf8")
    .replace(/const BUILD = "[0-9a-f]+"/, `const BUILD = "${nextBuild}"`));
  const second = await serveOn(next, port);
  try {
    await open(page, second.base + "index.html");
    await waitForTitle(page);
    // The old build's cache goes once the new one is complete: wait for the
    // one cache left to be another than the old one.
    const old = "pondra-" + workerBuild();
    const updated = await until(page, () => ask(page, async (old) => {
      const keys = await caches.keys();
      if (keys.length !== 1 || keys[0] === old) return null;
      const cache = await caches.open(keys[0]);
      const page = await cache.match("index.html");
      return { keys, files: (await cache.keys()).length, page: page ? await page.text() : "" };
    }, old), "the new build's cache alone");
    check("a new build served takes the old one's place: its own cache, complete, and the old one gone", () => {
      assert.deepEqual(updated.keys, ["pondra-" + nextBuild]);
      assert.equal(updated.files, files.length);
      assert.match(updated.page, /next build/);
    });
  } finally {
    second.server.kill();
    fs.rmSync(next, { recursive: true, force: true });
  }
  await closePage(context);
}

// The page held sideways on a phone: the turn-me picture over the game,
// gone once the phone is upright again.
async function checkSideways(base) {
  const { context, page } = await openPage(sideways);
  await open(page, base + "index.html");
  await waitForTitle(page);
  await waitFrames(page, 60);  // the turn-me picture has faded in
  const png = await screenshot(page, path.join(shots, "app-sideways.png"));
  // The sky where the game's black bars would be; the phone's dark frame
  // and the car's red in the middle.
  const [left, right, top] = await pixels(page, png, [[40, 195], [804, 195], [422, 12]]);
  const middle = await pixels(page, png, Array.from({ length: 41 * 9 }, (_, i) => [422 - 80 + (i % 41) * 4, 175 + Math.floor(i / 41) * 5]));
  check("sideways at 844 x 390 the turn-me picture covers the game", () => {
    for (const p of [left, right, top]) assert.ok(near(p, kSky, 60) || p[2] > 200, `not the sky: ${p}`);
    assert.ok(middle.some((p) => p[0] < 90 && p[1] < 80 && p[2] < 80), "no phone outline in the middle");
    assert.ok(middle.some((p) => p[0] > 200 && p[1] < 140 && p[2] < 110), "no car in the phone");
  });
  await page.setViewportSize(phone.viewport);
  await animationFrames(page, 2);  // the page has seen its resize
  const upright = await ask(page, () => getComputedStyle(document.getElementById("turn")).display);
  check("upright again, the picture is gone", () => assert.equal(upright, "none"));
  await closePage(context);
}

// The loading picture (held on the screen by holding the program back), the
// console, the access log and the title's buttons.
async function checkManners(base) {
  const { context, page } = await openPage(phone);
  const consoleLines = [];
  page.on("console", (m) => consoleLines.push({ type: m.type(), text: m.text() }));
  const accessLog = [];
  await context.route(/^https:\/\/apps\.kavuri\.invalid\//, (route) => {
    accessLog.push(route.request().url());
    route.fulfill({ status: 200, headers: { "Access-Control-Allow-Origin": "*" }, body: "ok" });
  });
  let release;
  const held = new Promise((r) => { release = r; });
  await page.route(/pondra\.wasm$/, async (route) => { await held; route.continue(); });
  await page.goto(base + "index.html", { waitUntil: "domcontentloaded" });
  await until(page, () => ask(page, () => getComputedStyle(document.querySelector("#loading .car")).animationName === "hop"),
              "the loading picture");
  await animationFrames(page, 3);  // the hop under way
  await screenshot(page, path.join(shots, "app-loading.png"));
  const loading = await pixels(page, await screenshot(page), [[20, 20], [195, 422]]);
  release();
  check("while the program loads, the loading picture shows on the title's sky", () =>
    assert.ok(near(loading[0], kSky, 60), `the page's top left is ${loading[0]}`));
  await waitForTitle(page);

  // Where the title's buttons are, from when they first show until well after.
  const seen = new Map();
  let moved = [];
  for (let i = 0; i < 25; i++) {
    for (const b of (await probe(page)).buttons) {
      const first = seen.get(b.name);
      if (!first) seen.set(b.name, b);
      else if (Math.hypot(b.x - first.x, b.y - first.y) >= 1) moved.push(`${b.name} ${first.x},${first.y} -> ${b.x},${b.y}`);
    }
    await waitFrames(page, 12);  // 25 looks over 5 s of the game's time
  }
  await screenshot(page, path.join(shots, "app-title.png"));
  check("the title's buttons stay where they first showed", () => {
    assert.ok(seen.has("StartButton"), [...seen.keys()].join(" "));
    assert.deepEqual([...new Set(moved)], []);
  });
  await until(page, () => accessLog.length > 0, "the access log's request");
  check("the access log is sent with the stored user id, the browser's country and the build's version", () => {
    assert.equal(accessLog.length, 1, accessLog.join("\n"));
    const values = decodeURIComponent(new URL(accessLog[0]).search);
    assert.match(values, /[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}/);
    assert.match(values, /\bJP\b/);
    assert.match(values, /=1$|&1$|\b1$/);
  });
  // Headless Chromium's software GPU speaks up on its own ("[.WebGL-..."); the
  // page's log does not.
  const loud = consoleLines.filter((l) => ["warning", "error"].includes(l.type) && !/^\[\.WebGL-/.test(l.text));
  check("a normal visit leaves no warning or error on the console; the engine's info lines are info", () => {
    assert.deepEqual(loud, []);
    assert.ok(consoleLines.some((l) => l.type === "info" && /Display Info/.test(l.text)),
              consoleLines.map((l) => `${l.type}: ${l.text}`).slice(0, 10).join("\n"));
  });
  await closePage(context);
}

// The first title frame, a fresh profile each time, and the bytes the game
// loads as the server sends them.
async function measureStart(base) {
  const figures = [];
  for (const slow of [false, true]) {
    const { context, page } = await openPage(phone);
    const cdp = await context.newCDPSession(page);
    if (slow) {
      await slowPhone(cdp, page);
    }
    await open(page, base + "index.html");
    await waitForTitle(page);
    figures.push(await ask(page, () => Module.pondraTitleFrameMs));
    await closePage(context);
  }
  let bytes = 0;
  for (const name of workerFiles()) {
    // As web/serve.mjs sends it to a browser that takes Brotli: the build's
    // .br, else the file itself when already compressed, else gzip.
    const file = path.join(buildDir, name);
    const br = fs.existsSync(file + ".br") && fs.statSync(file + ".br").mtimeMs >= fs.statSync(file).mtimeMs;
    const data = fs.readFileSync(br ? file + ".br" : file);
    bytes += br || /\.(opus|woff2|png)$/.test(name) ? data.length : zlib.gzipSync(data, { level: 9 }).length;
  }
  check("everything the game loads is at most 1.0 MB as served", () => assert.ok(bytes <= kMaxGameBytes, `${bytes} bytes`));
  console.log(`first title frame ${figures[0].toFixed(0)} ms unthrottled, ${figures[1].toFixed(0)} ms at 1.6 Mbit/s, ` +
              `150 ms round trip and a 4x slower CPU; the game loads ${bytes} bytes as served`);
}

// How the server sends the build's files: the build's Brotli form to a
// browser that takes it, gzip to one that takes only that, already
// compressed files as they are; each decodes to the file itself.
async function checkServing(base) {
  const get = (name, acceptEncoding) => new Promise((resolve, reject) => {
    http.get(base + name, { headers: { "Accept-Encoding": acceptEncoding } }, (res) => {
      const parts = [];
      res.on("data", (c) => parts.push(c));
      res.on("end", () => resolve({ encoding: res.headers["content-encoding"] || "", body: Buffer.concat(parts) }));
    }).on("error", reject);
  });
  const decoded = ({ encoding, body }) =>
    encoding === "br" ? zlib.brotliDecompressSync(body) : encoding === "gzip" ? zlib.gunzipSync(body) : body;
  const cases = [["pondra.wasm", "gzip, deflate, br", "br"], ["pondra.wasm", "gzip, deflate", "gzip"],
                 ["pondra.js", "br", "br"], ["sounds/title.opus", "gzip, br", ""], ["pondra-font.woff2", "br", ""]];
  const seen = [];
  for (const [name, accepts] of cases) {
    const r = await get(name, accepts);
    seen.push([name, accepts, r.encoding, decoded(r).equals(fs.readFileSync(path.join(buildDir, name)))]);
  }
  check("the server sends each file in the best form the browser takes, each the file itself once decoded", () =>
    assert.deepEqual(seen, cases.map(([name, accepts, want]) => [name, accepts, want, true])));
}

await runTests(buildDir, async (base) => {
  await checkServing(base);
  await checkInstallable(base);
  await checkSideways(base);
  await checkManners(base);
  await measureStart(base);
  await checkOffline();
}, "the page works as an app");
