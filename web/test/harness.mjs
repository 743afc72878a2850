// What the browser tests share: named checks that count failures, the page
// server on 127.0.0.1, headless Chromium with a fresh profile (failing
// loudly when it cannot start), the page's trace, and real touches through
// Chromium's input pipeline.
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const webDir = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const chromiumPath = process.env.CHROMIUM || "/usr/bin/chromium";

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
// or body threw, else prints `passed`.
export async function runTests(buildDir, body, passed) {
  const { server, base } = await startServer(buildDir);
  try {
    await body(base);
  } catch (e) {
    fail(e.stack || e.message);
  } finally {
    server.kill();
    cleanUp();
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

const userDataDirs = [];
export function cleanUp() {
  for (const dir of userDataDirs) fs.rmSync(dir, { recursive: true, force: true });
}

// A fresh profile each time; Chromium's sandbox stays on unless we run as
// root, where it cannot start with it.
export async function openBrowser(profile) {
  const userDataDir = fs.mkdtempSync(path.join(os.tmpdir(), "pondra-chromium-"));
  userDataDirs.push(userDataDir);
  const args = ["--enable-unsafe-swiftshader", "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--no-first-run", "--disable-quic", "--autoplay-policy=user-gesture-required"];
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

export async function trace(page) {
  return page.evaluate(() => (window.Module && Module.pondraTrace || []).map((l) => JSON.parse(l)));
}

export async function waitForLine(page, test, what, timeoutMs = 30000) {
  const start = Date.now();
  for (;;) {
    const lines = await trace(page);
    const found = lines.find(test);
    if (found) return { found, lines };
    if (Date.now() - start > timeoutMs) {
      throw new Error(`no ${what} in the page's trace after ${timeoutMs} ms:\n` +
                      lines.slice(-40).map((l) => JSON.stringify(l)).join("\n"));
    }
    await page.waitForTimeout(50);
  }
}

// One finger on the page's touch screen, in CSS pixels, through Chromium's
// own input pipeline (the page sees real touch events). Each step waits for
// an animation frame so that the game sees every move in a frame of its own.
export async function touchScreen(context, page) {
  const cdp = await context.newCDPSession(page);
  const frame = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  const send = (type, x, y) => cdp.send("Input.dispatchTouchEvent",
                                        { type, touchPoints: type === "touchEnd" ? [] : [{ x, y, id: 1 }] });
  return {
    async tap(x, y) {
      await send("touchStart", x, y);
      await frame();
      await frame();
      await send("touchEnd", x, y);
      await frame();
    },
    // Presses, travels in `steps` moves, rests a few frames with a small
    // wobble (the dragged thing catches up with the finger), then lets go;
    // `midway` runs when the finger is half-way.
    async drag(from, to, { steps = 24, rest = 10, midway } = {}) {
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
