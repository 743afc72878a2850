// The browser's lasting storage refused (IndexedDB failing, as in some
// private windows or with the quota spent): the game's page says so in its
// log, as the desktop logs a write that fails, and still reaches its title.
// Usage: node web/test/storage.test.mjs BUILD_DIR
import path from "node:path";
import assert from "node:assert/strict";
import { check, openBrowser, runTests, waitForLine, webDir } from "./harness.mjs";

const buildDir = path.resolve(process.argv[2] || path.join(webDir, "..", "build-web"));
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true,
                locale: "ja-JP" };

await runTests(buildDir, async (base) => {
  const { context } = await openBrowser(phone);
  await context.addInitScript(() => {
    IDBFactory.prototype.open = function () { throw new DOMException("refused by the test", "QuotaExceededError"); };
  });
  const page = context.pages()[0] || await context.newPage();
  // The load is over before the game's trace exists: its line is in the console.
  const console = [];
  page.on("console", (m) => console.push(m.text()));
  await page.goto(base + "index.html");
  await waitForLine(page, (l) => l.ev === "scene" && l.op === "loaded" && l.name === "Title", "the title", 60000);
  const said = (what) => console.find((t) => t.includes(`[warning] BrowserStorage: cannot ${what}`));
  for (let i = 0; i < 1200 && !said("save"); ++i) await page.waitForTimeout(100);  // a save follows the first write
  check("a storage that cannot load is a warning with the browser's reason", () =>
    assert.match(said("load") || "", /refused by the test/, console.join("\n")));
  check("the game plays on; a save that fails is a warning too", () =>
    assert.match(said("save") || "", /refused by the test/, console.join("\n")));
  await context.close();
}, "storage test passed");
