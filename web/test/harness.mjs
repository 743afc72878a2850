// What the browser tests share: named checks that count failures, the page
// server on 127.0.0.1, headless Chromium with a fresh profile (failing
// loudly when it cannot start), the page's trace, waits on the page's
// progress, and real touches through Chromium's input pipeline.
//
// No wait has a fixed deadline: a machine with two busy cores may take many
// times as long as a workstation. A wait fails when the page reports an
// error, crashes, or shows no progress for kStallMs; only a page that keeps
// running without ever showing what is awaited is given up after kGiveUpMs.
// Progress is what the page shows (a new trace line, a frame of the program)
// and, while the page does not answer (its main thread busy, or a new
// document starting after a navigation), what the browser does without it:
// requests finished, console lines, documents navigated, and CPU time spent
// by Chromium's processes.
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { setTimeout as sleep } from "node:timers/promises";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const webDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const chromiumPath = process.env.CHROMIUM || "/usr/bin/chromium";

// How long a page may show no progress at all before a wait fails on it.
export const kStallMs = 120_000;
// How long a wait goes on while the page makes progress but never shows what
// is awaited (a game running in circles); also the bound of every browser
// action that no progress watch covers.
export const kGiveUpMs = 15 * 60_000;
// CPU time Chromium's processes must spend for a page that does not answer
// to count as busy rather than stuck (an idle browser spends far less).
const kBusyCpuSeconds = 2;

let failures = 0;
export const failed = () => failures;
export function fail(message) {
  failures++;
  console.log(`FAIL ${message}`);
}

export function check(name, fn) {
  try {
    fn();
    console.log(`ok   ${name}`);
  } catch (e) {
    fail(`${name}\n     ${String(e.message).split("\n").join("\n     ")}`);
  }
}

// Serves buildDir, runs body(base) and reports: exits 1 when a check failed
// or body threw, else prints `passed`. Clean-up never fails a run.
export async function runTests(buildDir, body, passed) {
  const { server, base } = await startServer(buildDir);
  try {
    await body(base);
  } catch (e) {
    fail(e.stack || e.message);
  } finally {
    await closeBrowsers();
    server.kill();
    removeProfiles();
  }
  if (failures) {
    console.log(`${failures} check(s) failed`);
    process.exit(1);
  }
  console.log(passed);
}

export async function startServer(buildDir) {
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

const clockTicks = (() => {
  try { return Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" })) || 100; } catch { return 100; }
})();

// User and system CPU seconds spent so far by the processes this one started
// (Chromium's browser, GPU, network and renderer processes, the page server).
function childrenCpuSeconds() {
  const parent = new Map(), ticks = new Map();
  let names = [];
  try { names = fs.readdirSync("/proc"); } catch { return 0; }
  for (const name of names) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${name}/stat`, "latin1"); } catch { continue; }
    // The fields after the command, which may itself hold spaces and brackets.
    const f = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    parent.set(name, f[1]);
    ticks.set(name, Number(f[11]) + Number(f[12]));
  }
  const self = String(process.pid);
  let total = 0;
  for (const [pid, t] of ticks) {
    let p = parent.get(pid);
    for (let depth = 0; p && p !== "0" && p !== self && depth < 64; depth++) p = parent.get(p);
    if (p === self) total += t;
  }
  return total / clockTicks;
}

// What the harness sees of a page's progress without its main thread.
function outsideMark(page) {
  const state = page ? watch(page) : { requests: 0, consoles: 0, navigations: 0 };
  return `${state.requests} ${state.consoles} ${state.navigations}`;
}

// Settles as `promise` does; rejects when, before it settles, neither the
// page nor the browser makes progress for kStallMs (see the top of this
// file), or after kGiveUpMs.
export function whileProgressing(promise, what, page) {
  const began = Date.now();
  let mark = outsideMark(page), markAt = began, cpuAtMark = childrenCpuSeconds();
  let timer;
  const stalled = new Promise((_, reject) => {
    timer = setInterval(() => {
      const now = Date.now(), seen = outsideMark(page), cpu = childrenCpuSeconds();
      if (seen !== mark || cpu - cpuAtMark >= kBusyCpuSeconds) { mark = seen; markAt = now; cpuAtMark = cpu; }
      if (now - markAt > kStallMs) {
        reject(new Error(`${what}: no answer, and no request, console line, navigation or ${kBusyCpuSeconds} s of ` +
                         `Chromium's CPU for ${kStallMs / 1000} s (${(cpu - cpuAtMark).toFixed(2)} s spent)`));
      } else if (now - began > kGiveUpMs) {
        reject(new Error(`${what}: no answer in ${kGiveUpMs / 60000} minutes of the browser running on`));
      }
    }, 1000);
  });
  return Promise.race([promise, stalled]).finally(() => clearInterval(timer));
}

const contexts = new Set();
const userDataDirs = [];

async function closeBrowsers() {
  for (const context of contexts) await whileProgressing(context.close(), "closing Chromium").catch(() => {});
  contexts.clear();
}

// Chromium's helpers may still be writing a profile as it closes: removing
// it is retried, and a folder that stays is reported and left behind.
function removeProfiles() {
  for (const dir of userDataDirs.splice(0)) {
    try {
      fs.rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch (e) {
      console.log(`note: ${dir} left behind (${e.code || e.message})`);
    }
  }
}

// What the harness keeps of each page: its script errors and whether it crashed.
const pages = new WeakMap();
function watch(page) {
  if (pages.has(page)) return pages.get(page);
  const state = { errors: [], crashed: false, requests: 0, consoles: 0, navigations: 0 };
  page.on("pageerror", (e) => state.errors.push(String(e)));
  page.on("crash", () => { state.crashed = true; });
  page.on("requestfinished", () => state.requests++);
  page.on("requestfailed", () => state.requests++);
  page.on("console", () => state.consoles++);
  page.on("framenavigated", () => state.navigations++);
  pages.set(page, state);
  return state;
}
export const pageErrors = (page) => watch(page).errors;

// A fresh profile each time; Chromium's sandbox stays on unless we run as
// root, where it cannot start with it. A browser action that no progress
// watch covers may take up to kGiveUpMs.
export async function openPage(profile) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "pondra-chromium-"));
  userDataDirs.push(userDataDir);
  const args = ["--enable-unsafe-swiftshader", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--no-first-run", "--disable-quic", "--autoplay-policy=user-gesture-required"];
  let context;
  try {
    context = await chromium.launchPersistentContext(userDataDir, {
      executablePath: chromiumPath, headless: true, args, chromiumSandbox: process.getuid() !== 0, timeout: kGiveUpMs,
      ...profile,
    });
  } catch (e) {
    throw new Error(`Chromium cannot start (${chromiumPath}): ${e.message.split("\n")[0]}\n` +
                    "The browser test needs Chromium: apt-get install chromium");
  }
  contexts.add(context);
  context.setDefaultTimeout(kGiveUpMs);
  context.setDefaultNavigationTimeout(kGiveUpMs);
  const page = context.pages()[0] || await context.newPage();
  watch(page);
  return { context, page };
}

export async function closePage(context) {
  contexts.delete(context);
  await whileProgressing(context.close(), "closing Chromium");
}

// Opens `url` and returns once the page is committed; what it then loads is
// awaited through its progress.
export async function open(page, url) {
  await whileProgressing(page.goto(url, { waitUntil: "commit" }), `opening ${url}`, page);
}

export async function reload(page) {
  await whileProgressing(page.reload({ waitUntil: "commit" }), "reloading the page", page);
}

// page.evaluate, waiting as long as the page or the browser makes progress.
export function ask(page, fn, arg) {
  return whileProgressing(page.evaluate(fn, arg), "the page", page);
}

// A screenshot of the page (written to `file` when given), waiting as long as
// the browser makes progress.
export function screenshot(page, file) {
  return whileProgressing(page.screenshot(file ? { path: file } : {}), "a screenshot", page);
}

export async function trace(page) {
  return ask(page, () => (window.Module && Module.pondraTrace || []).map((l) => JSON.parse(l)));
}

// Trace lines and frames of the program so far (either page's counter).
async function progressOf(page) {
  const p = await ask(page, () => [window.Module && Module.pondraTrace ? Module.pondraTrace.length : 0,
                                   window.Module && Module.pondraFrames ? Module.pondraFrames.frames : 0,
                                   window.Module && Module.pondraSteps ? Module.pondraSteps.frames : 0]);
  return { lines: p[0], frames: p[1] + p[2] };
}
export const programFrames = async (page) => (await progressOf(page)).frames;

async function lastLines(page) {
  const lines = await trace(page).catch(() => []);
  return lines.slice(-40).map((l) => JSON.stringify(l)).join("\n");
}

// Polls `poll` until it gives something other than undefined, null or false,
// and returns that; throws when the page reports an error, crashes, stops
// making progress for kStallMs or runs on for kGiveUpMs without it.
export async function until(page, poll, what, { everyMs = 100 } = {}) {
  const state = watch(page);
  const began = Date.now();
  let mark = "", markAt = began;
  for (;;) {
    if (state.crashed) throw new Error(`no ${what}: the page crashed`);
    if (state.errors.length) throw new Error(`no ${what}: the page reported an error:\n${state.errors.join("\n")}`);
    const asked = Date.now();
    const value = await poll();
    if (value !== undefined && value !== null && value !== false) return value;
    const p = await progressOf(page);
    // A page slow to answer was watched meanwhile: that time is not a stall.
    markAt += Math.max(0, Date.now() - asked - 1000);
    const now = `${p.lines} ${p.frames} ${state.requests}`;
    if (now !== mark) { mark = now; markAt = Date.now(); }
    if (Date.now() - markAt > kStallMs) {
      throw new Error(`no ${what}: the page made no progress (trace line, frame or request) for ${kStallMs / 1000} s; ` +
                      `its last trace lines:\n${await lastLines(page)}`);
    }
    if (Date.now() - began > kGiveUpMs) {
      throw new Error(`no ${what} in ${kGiveUpMs / 60000} minutes of the page running on; its last trace lines:\n` +
                      await lastLines(page));
    }
    await sleep(everyMs);
  }
}

// The first trace line at or after index `from` that passes `test`, with the
// whole trace.
export async function waitForLine(page, test, what, from = 0) {
  return until(page, async () => {
    const lines = await trace(page);
    const at = lines.findIndex((l, i) => i >= from && test(l, i));
    return at >= 0 ? { found: lines[at], lines } : null;
  }, what);
}

// Waits until the program has stepped `count` more frames.
export async function waitFrames(page, count, what = `${count} frames of the program`) {
  const start = await programFrames(page);
  await until(page, async () => (await programFrames(page)) >= start + count, what);
}

// Waits for `count` of the browser's animation frames (after a resize, the
// page has seen its resize event once one has passed).
export async function animationFrames(page, count = 1) {
  for (let i = 0; i < count; i++) await ask(page, () => new Promise((r) => requestAnimationFrame(() => r())));
}

// Chromium made to load and run like a slow phone: 1.6 Mbit/s down and
// 0.75 up, a 150 ms round trip, a 4x slower CPU (cdp: the page's session).
export async function slowPhone(cdp, page) {
  for (const [method, params] of [
    ["Network.enable", {}],
    ["Network.emulateNetworkConditions", { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8,
                                           uploadThroughput: 0.75e6 / 8 }],
    ["Emulation.setCPUThrottlingRate", { rate: 4 }],
  ]) await whileProgressing(cdp.send(method, params), "slowing the page", page);
}

// One finger on the page's touch screen, in CSS pixels, through Chromium's
// own input pipeline (the page sees real touch events). Each step waits for
// an animation frame so that the game sees every move in a frame of its own.
export async function touchScreen(context, page) {
  const cdp = await context.newCDPSession(page);
  const frame = () => animationFrames(page);
  const send = (type, x, y) => whileProgressing(cdp.send("Input.dispatchTouchEvent",
                                                         { type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1 }] }),
                                                "a touch", page);
  return {
    async tap(x, y) {
      await send("touchStart", x, y);
      await frame();
      await frame();
      await send("touchEnd", x, y);
      await frame();
    },
    // Presses, travels in `steps` moves, rests with a small wobble until the
    // dragged thing has caught up with the finger (it follows a little
    // behind: at 60 frames a second 10 frames were too few), then lets go;
    // `midway` runs when the finger is half-way.
    async drag(from, to, { steps = 24, rest = 40, midway } = {}) {
      await send("touchStart", from.x, from.y);
      await frame();
      for (let i = 1; i <= steps; i++) {
        const t = i / steps;
        await send("touchMove", from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
        await frame();
        if (midway && i === Math.floor(steps / 2)) await midway();
      }
      for (let i = 0; i < rest; i++) {
        await send("touchMove", to.x + (i % 2 ? 0.5 : 0), to.y);
        await frame();
      }
      await send("touchEnd", to.x, to.y);
      await frame();
    },
    async hold(at, frames) {
      await send("touchStart", at.x, at.y);
      for (let i = 0; i < frames; i++) await frame();
      await send("touchEnd", at.x, at.y);
      await frame();
    },
  };
}

// A 16-bit PCM WAV file: its channels, rate, frames, RMS (of full scale) and
// the RMS of a window of frames.
export function readWav(file) {
  const b = fs.readFileSync(file);
  let pos = 12, channels = 0, rate = 0, bits = 0, data = null;
  while (pos + 8 <= b.length) {
    const id = b.toString("latin1", pos, pos + 4), size = b.readUInt32LE(pos + 4);
    if (id === "fmt ") { channels = b.readUInt16LE(pos + 10); rate = b.readUInt32LE(pos + 12); bits = b.readUInt16LE(pos + 22); }
    if (id === "data") data = b.subarray(pos + 8, pos + 8 + size);
    pos += 8 + size + (size & 1);
  }
  if (bits !== 16 || !data) throw new Error(`${file}: 16-bit PCM expected`);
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
