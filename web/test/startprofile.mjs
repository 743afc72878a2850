// Where the page's start goes, for a developer: opens the game's page on a
// fresh phone profile (390 x 844 at the ratio given), unthrottled or at
// 1.6 Mbit/s, 150 ms round trip and a 4x slower CPU, and prints, in ms
// after the page's start, when each file arrived and the program's own
// marks ("pondra:..." performance marks) up to the title's first frame.
// Usage: node web/test/startprofile.mjs BUILD_DIR [RATIO] [slow]
import path from "node:path";
import { ask, closePage, open, openPage, runTests, slowPhone, until } from "./harness.mjs";

const buildDir = path.resolve(process.argv[2] || "build-web");
const ratio = Number(process.argv[3] || 3);
const slow = process.argv.includes("slow");
const profile = process.argv.includes("profile");  // also the functions that took the most time, by self time

await runTests(buildDir, async (base) => {
  const { context, page } = await openPage({ viewport: { width: 390, height: 844 }, deviceScaleFactor: ratio,
                                             hasTouch: true, isMobile: true, locale: "ja-JP" });
  const cdp = await context.newCDPSession(page);
  if (slow) {
    await slowPhone(cdp, page);
  }
  if (profile) {
    await cdp.send("Profiler.enable");
    await cdp.send("Profiler.setSamplingInterval", { interval: 200 });
    await cdp.send("Profiler.start");
  }
  await open(page, base + "index.html");
  await until(page, () => ask(page, () => window.Module && Module.pondraTitleFrameMs !== undefined), "the title's first frame");
  if (profile) {
    const { profile: p } = await cdp.send("Profiler.stop");
    const self = new Map();
    const byId = new Map(p.nodes.map((n) => [n.id, n]));
    const dt = p.timeDeltas;
    p.samples.forEach((id, i) => {
      const n = byId.get(id);
      const name = `${n.callFrame.functionName || "(anonymous)"} ${n.callFrame.url.split("/").pop()}`;
      self.set(name, (self.get(name) || 0) + (dt[i] || 0) / 1000);
    });
    for (const [name, ms] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 25)) console.log(`self ${ms.toFixed(0).padStart(6)} ms ${name}`);
  }
  const entries = await ask(page, () => ({
    title: Module.pondraTitleFrameMs,
    files: performance.getEntriesByType("resource").map((e) => [new URL(e.name).pathname, Math.round(e.startTime), Math.round(e.responseEnd)]),
    marks: performance.getEntriesByType("mark").map((m) => [m.name, Math.round(m.startTime)]),
  }));
  for (const [name, start, end] of entries.files) console.log(`file ${name.padEnd(32)} ${String(start).padStart(6)} .. ${end}`);
  for (const [name, at] of entries.marks) console.log(`mark ${name.padEnd(32)} ${String(at).padStart(6)}`);
  console.log(`title ${Math.round(entries.title)} ms (ratio ${ratio}${slow ? ", 1.6 Mbit/s, 150 ms, 4x CPU" : ""})`);
  await closePage(context);
}, "profiled");
