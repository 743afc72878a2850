// The browser's lasting storage refused (IndexedDB failing, as in some
// private windows or with the quota spent): the game's page says so in its
// log, as the desktop logs a write that fails, and still reaches its title.
// Usage: node web/test/storage.test.mjs BUILD_DIR
import path from "node:path";
import assert from "node:assert/strict";
import { check, closePage, open, openPage, runTests, until, waitForLine, webDir } from "./harness.mjs";

const buildDir = path.resolve(process.argv[2] || path.join(webDir, "..", "build-web"));
const phone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, hasTouch: true, isMobile: true,
                locale: "ja-JP" };

await runTests(buildDir, async (base) => {
  const { context, page } = await openPage(phone);
  await context.addInitScript(() => {
    IDBFactory.prototype.open = function () { throw new DOMException("refused by the test", "QuotaExceededError"); };
  });
  // The load is over before the game's trace exists: its line is in the console.
  const console = [];
  page.on("console", (m) => console.push(m.text()));
  await open(page, base + "index.html");
  await waitForLine(page, (l) => l.ev === "scene" && l.op === "loaded" && l.name === "Title", "the title");
  const said = (what) => console.find((t) => t.includes(`[warning] BrowserStorage: cannot ${what}`));
  await until(page, () => said("save"), "a warning for the failed save");  // a save follows the first write
  check("a storage that cannot load is a warning with the browser's reason", () =>
    assert.match(said("load") || "", /refused by the test/, console.join("\n")));
  check("the game plays on; a save that fails is a warning too", () =>
    assert.match(said("save") || "", /refused by the test/, console.join("\n")));
  await closePage(context);
}, "storage test passed");
